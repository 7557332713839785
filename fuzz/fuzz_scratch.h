// Shared by the fuzz targets whose code under test reads a file: one
// TempFolder per process under /dev/shm (or $TMPDIR where /dev/shm cannot be
// written), away from the current folder, removed when the process ends
// normally.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "tests/support/temp_folder.h"

inline const std::string& fuzzScratchFolder() {
  static const TempFolder folder("nuvo-fuzz-", access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "");
  return folder.path();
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
