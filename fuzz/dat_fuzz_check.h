// Shared by the DAT fuzz targets: what must hold after every reading. A
// failure names a line inside the input and leaves nothing behind; a success
// gives entries whose game indices are valid, whose game names make safe file
// names, and which read back the same after being written out again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dat/dat_reader.h"
#include "dat/safe_file_name.h"
#include "tests/support/dat_writer.h"

/// Lines of the input, counted here rather than by the reader's own code.
inline std::size_t datFuzzLines(const std::uint8_t* data, std::size_t size) {
  std::size_t lines = 1;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\n' || (data[i] == '\r' && (i + 1 == size || data[i + 1] != '\n'))) ++lines;
  }
  return lines;
}

inline void datFuzzCheckSafeName(std::string_view name) {
  std::string safe = safeFileName(name);
  if (safe.empty() || safe.back() == '.' || safe.back() == ' ') std::abort();
  for (char c : safe) {
    if (static_cast<unsigned char>(c) < 32 || std::strchr("/\\<>:\"|?*", c) != nullptr) std::abort();
  }
  if (safeFileName(safe) != safe) std::abort();
}

inline bool sameDat(const DatFile& a, const DatFile& b) {
  if (a.name != b.name || a.description != b.description || a.version != b.version) return false;
  if (a.games != b.games || a.entries.size() != b.entries.size()) return false;
  if (a.romNames != b.romNames) return false;
  for (std::size_t i = 0; i < a.entries.size(); ++i) {
    const DatEntry& x = a.entries[i];
    const DatEntry& y = b.entries[i];
    if (x.game != y.game || x.size != y.size || x.crc != y.crc) return false;
  }
  return true;
}

/// Checks one reading by `reader`; `write` turns a DatFile back into text.
template <typename Write>
void datFuzzCheck(bool (*reader)(const unsigned char*, std::size_t, DatFile*, DatError*),
                  Write write, const std::uint8_t* data, std::size_t size) {
  DatFile dat;
  DatError error;
  if (!reader(data, size, &dat, &error)) {
    if (error.line < 1 || error.line > datFuzzLines(data, size)) std::abort();
    if (error.message == nullptr || error.message[0] == '\0') std::abort();
    if (!dat.entries.empty() || !dat.games.empty() || !dat.name.empty()) std::abort();
    return;
  }
  for (std::size_t i = 0; i < dat.entries.size(); ++i) {
    std::size_t game = dat.entries[i].game;
    if (game >= dat.games.size()) std::abort();
    if (i > 0 && game != dat.entries[i - 1].game && game != dat.entries[i - 1].game + 1) std::abort();
  }
  for (std::size_t game = 0; game < dat.games.size(); ++game) datFuzzCheckSafeName(dat.games[game]);
  if (dat.romNames.size() != dat.entries.size()) std::abort();
  for (std::size_t rom = 0; rom < dat.romNames.size(); ++rom) datFuzzCheckSafeName(dat.romNames[rom]);
  datFuzzCheckSafeName(dat.name);
  std::string again = write(dat);
  DatFile back;
  if (!reader(reinterpret_cast<const unsigned char*>(again.data()), again.size(), &back, &error)) {
    std::abort();
  }
  if (!sameDat(dat, back)) std::abort();
}
