// Shared by the fuzz targets whose code under test reads a file: one folder
// per process under /dev/shm (or $TMPDIR), away from the current folder,
// removed when the process ends normally.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

inline const std::string& fuzzScratchFolder() {
  // Kept on the heap for good: the removal at exit runs after the
  // destructors of function-local statics made before it was registered.
  static const std::string* folder = [] {
    const char* base = "/dev/shm";
    if (access(base, W_OK) != 0) base = std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp";
    auto* path = new std::string(std::string(base) + "/nuvo-fuzz-" + std::to_string(getpid()));
    mkdir(path->c_str(), 0700);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(fuzzScratchFolder(), ignored);
    });
    return path;
  }();
  return *folder;
}

/// Writes the input to a file of that name in the scratch folder and gives
/// its path ("" when it cannot be written).
inline std::string writeFuzzInput(const char* name, const std::uint8_t* data, std::size_t size) {
  std::string path = fuzzScratchFolder() + "/" + name;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return "";
  bool written = std::fwrite(data, 1, size, file) == size;
  return (std::fclose(file) == 0 && written) ? path : "";
}
