// libFuzzer target for the ZIP reader: the input is written to a file, opened
// as an archive, listed, and every member of a plausible size is read into a
// buffer of exactly its stated size (so any overrun is caught).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/run_state.h"
#include "app/text.h"
#include "archive/zip_reader.h"
#include "platform/platform.h"

namespace {

constexpr std::uint32_t largestMember = 148608;

std::string inputPath;
std::string errorLogPath;

// One folder per process under /dev/shm (or $TMPDIR): the input file and the
// ZIP error log live there, away from the current folder.
void setUpOnce() {
  if (!inputPath.empty()) return;
  std::filesystem::path base = "/dev/shm";
  if (!std::filesystem::is_directory(base)) {
    const char* tmp = std::getenv("TMPDIR");
    base = tmp != nullptr ? tmp : "/tmp";
  }
  std::filesystem::path dir = base / ("nuvo-zip-fuzz-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(dir);
  copyText(startDir, sizeof startDir, dir.string().c_str());
  runOptions.quiet = true;
  inputPath = (dir / "input.zip").string();
  errorLogPath = (dir / "Nuvo_ZIP.txt").string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  setUpOnce();
  FILE* file = openFile(inputPath.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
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
