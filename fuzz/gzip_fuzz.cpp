// libFuzzer target for the gzip source: the input is written to a file and
// loaded as the walk loads a ".gz" file (the magic, ISIZE from the trailer,
// gzread into the image buffer). Identification, and all it would pull in,
// is replaced here by a check that the image handed over lies within what
// the source reserved.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/log.h"
#include "core/run_state.h"
#include "fuzz_scratch.h"
#include "romdb/builtin_table.h"
#include "scan/file_sources.h"
#include "scan/identify.h"

void identifyImage(Scanner& scanner, std::size_t size, const ImageSource& source) {
  const ImageBuffer& buffer = scanner.buffer;
  if (!source.fromContainer() || buffer.data() == nullptr || size > buffer.capacity()) __builtin_trap();
  // Reads every byte handed over, so that the sanitizers see them all.
  volatile uLong crc = crc32(0L, buffer.data(), static_cast<uInt>(size));
  (void)crc;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const RunOptions options;
  static RunState run(options);
  static MessageLog quiet(true, false, run.folders);
  static const BuiltInTable table;
  static const InfoConfig config;
  std::string path = writeFuzzInput("input.gz", data, size);
  if (path.empty()) return 0;
  // A fresh scanner each time, so that every reservation is exactly the one
  // the source asked for.
  FileRecord record(false);
  Scanner scanner(run, table, config, nullptr, record);
  loadGzipFile(scanner, path.c_str());
  return 0;
}
