// libFuzzer target for the ZIP reader: the input is written to a file, opened
// as an archive, listed, and every member of a plausible size is read into a
// buffer of exactly its stated size (so any overrun is caught).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "archive/zip_reader.h"
#include "core/run_options.h"
#include "core/run_state.h"
#include "core/text.h"
#include "fuzz_scratch.h"
#include "platform/platform.h"

namespace {

constexpr std::uint32_t largestMember = 148608;

std::string errorLogPath;

// The ZIP error log lands in the scratch folder, away from the current
// folder.
void setUpOnce() {
  if (!errorLogPath.empty()) return;
  copyText(startDir, sizeof startDir, fuzzScratchFolder().c_str());
  runOptions.quiet = true;
  errorLogPath = fuzzScratchFolder() + "/Nuvo_ZIP.txt";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  setUpOnce();
  const std::string inputPath = writeFuzzInput("input.zip", data, size);
  if (inputPath.empty()) return 0;
  if (ZipArchive* archive = zipOpen(inputPath.c_str())) {
    while (const ZipEntry* entry = zipNextEntry(archive)) {
      if (entry->uncompressedSize > largestMember) continue;
      std::vector<unsigned char> member(entry->uncompressedSize);
      zipReadEntry(entry, archive, member.data());
    }
    zipClose(archive);
  }
  removeFile(errorLogPath.c_str());
  return 0;
}
