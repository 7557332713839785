// libFuzzer target for the gzip source: the input is written to a file,
// opened as the walk opens it and loaded as the walk loads a ".gz" file
// (read whole, the magic, ISIZE from the trailer, unpacked into the image
// buffer). Identification, and all it would pull in, is replaced here by a
// check that the image handed over lies within what the source reserved.
//
// Beside that the input is unpacked twice more, for the room its trailer
// states: from memory, where one member that fills the room goes through
// libdeflate in one call, and from a stream of the same bytes, where zlib
// alone unpacks it piece by piece. Both must deliver the same count and the
// same bytes, so that the quick path never changes what a damaged file
// gives.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/crc32.h"
#include "core/log.h"
#include "core/run_state.h"
#include "fuzz_scratch.h"
#include "romdb/builtin_table.h"
#include "scan/file_sources.h"
#include "scan/gzip_inflate.h"
#include "scan/identify.h"

void identifyImage(Scanner& scanner, std::size_t size, const ImageSource& source) {
  const ImageBuffer& buffer = scanner.buffer;
  if (!source.fromContainer() || buffer.data() == nullptr || size > buffer.capacity()) __builtin_trap();
  // Reads every byte handed over, so that the sanitizers see them all.
  volatile std::uint32_t crc = crc32Of(buffer.data(), size);
  (void)crc;
}

// Nothing is ever left pending: identification above is immediate.
void settlePendingImage(Scanner&) {}

namespace {

void loadAsTheWalkDoes(const std::string& path) {
  static const RunOptions options;
  static RunState run(options);
  static MessageLog quiet(true, false, run.folders);
  static const BuiltInTable table;
  static const InfoConfig config;
  // A fresh scanner each time, so that every reservation is exactly the one
  // the source asked for.
  FileRecord record(false);
  Scanner scanner(run, table, config, nullptr, record);
  OpenedFile handle;
  std::string reason;
  if (openListedFile(path.c_str(), &handle, &reason) != OpenResult::Opened) return;
  FoundFile found{path.c_str(), &handle, handle.identity};
  loadGzipFile(scanner, found);
  closeOpenedFile(&handle);
}

void compareBothPaths(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return;
  std::uint32_t room = 0;
  std::memcpy(&room, data + size - 4, 4);  // little-endian, as the source reads it
  if (room == 0 || room > 148608) return;
  std::vector<unsigned char> whole(room), pieces(room);
  long fromMemory = inflateGzip(ByteSource::inMemory(data, size), whole.data(), room);
  FILE* stream = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
  if (stream == nullptr) return;
  long fromStream = inflateGzip(ByteSource::ofFile(stream, size), pieces.data(), room);
  std::fclose(stream);
  if (fromMemory != fromStream) __builtin_trap();
  if (fromMemory > 0 && std::memcmp(whole.data(), pieces.data(), static_cast<std::size_t>(fromMemory)) != 0) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string path = writeFuzzInput("input.gz", data, size);
  if (!path.empty()) loadAsTheWalkDoes(path);
  compareBothPaths(data, size);
  return 0;
}
