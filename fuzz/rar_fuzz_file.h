// Shared by the RAR fuzz targets: the reader works on files, so each input
// is written to one file per process under /dev/shm (or $TMPDIR).
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

inline const std::string& rarFuzzPath() {
  static const std::string path = [] {
    const char* dir = "/dev/shm";
    if (access(dir, W_OK) != 0) dir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    return std::string(dir) + "/nuvo-rar-fuzz-" + std::to_string(getpid()) + ".rar";
  }();
  return path;
}

inline bool writeRarFuzzInput(const unsigned char* data, std::size_t size) {
  FILE* f = std::fopen(rarFuzzPath().c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}
