// libFuzzer target for the gzip source: the input is written to a file and
// loaded as the walk loads a ".gz" file (the magic, ISIZE from the trailer,
// gzread into the image buffer). Identification, and all it would pull in,
// is replaced here by a check that the image handed over lies within what
// the source reserved; the buffer is given back after each input so that
// every reservation is exactly the one the source asked for.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/image_buffer.h"
#include "core/run_options.h"
#include "fuzz_scratch.h"
#include "scan/file_sources.h"
#include "scan/identify.h"

bool imageFromArchive = false;
char archiveExtension[8] = "";

void identifyImage(std::size_t size, const char* /*name*/) {
  if (!imageFromArchive || imageBuffer.data == nullptr || size > imageBuffer.capacity) __builtin_trap();
  // Reads every byte handed over, so that the sanitizers see them all.
  volatile uLong crc = crc32(0L, imageBuffer.data, static_cast<uInt>(size));
  (void)crc;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  runOptions.quiet = true;
  std::string path = writeFuzzInput("input.gz", data, size);
  if (path.empty()) return 0;
  loadGzipFile(path.c_str());
  if (imageFromArchive) __builtin_trap();  // set only around identification
  releaseImageBuffer();
  return 0;
}
