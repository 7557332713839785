// Member data and archives that the ZIP tests and the ZIP fuzz seeds share:
// compressible text and incompressible bytes, the same on every run, and
// the two-member archive most tests damage.
#pragma once

#include <cstdint>
#include <string>

#include "support/zip_writer.h"

/// Text lines that deflate well.
inline std::string sampleText(std::size_t size) {
  std::string text;
  for (unsigned i = 0; text.size() < size; ++i) text += "line " + std::to_string(i * 7919 % 1000) + "\n";
  text.resize(size);
  return text;
}

/// Bytes without structure, which most tools store.
inline std::string sampleBinary(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t x = 12345;
  for (char& c : bytes) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return bytes;
}

// The two members of baseZip: member 0 deflated, member 1 stored.
inline const std::string deflatedData = sampleText(3000);
inline const std::string storedData = sampleBinary(700);

/// A two-member archive without comments: game.a78 deflated, then
/// notes.bin stored.
inline std::string baseZip() {
  return makeZip({{"game.a78", deflatedData, true, false}, {"notes.bin", storedData, false, false}});
}
