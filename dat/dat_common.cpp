#include "dat/dat_common.h"

#include <array>
#include <cstring>

#include "core/ascii.h"

std::size_t datByteOrderMarkLength(const unsigned char* data, std::size_t length) {
  bool mark = length >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF;
  return mark ? 3 : 0;
}

std::size_t datLineAt(const unsigned char* data, std::size_t length, std::size_t pos) {
  std::size_t line = 1;
  for (std::size_t i = 0; i < pos && i < length; ++i) {
    if (data[i] == '\n' || (data[i] == '\r' && (i + 1 >= length || data[i + 1] != '\n'))) ++line;
  }
  return line;
}

bool datFail(DatError* error, const unsigned char* data, std::size_t length, std::size_t pos,
             const char* message) {
  error->line = datLineAt(data, length, pos);
  error->message = message;
  return false;
}

const char* parseDatSize(const unsigned char* text, std::size_t length, std::uint64_t* size) {
  if (length == 0) return "size is not a number";
  std::uint64_t value = 0;
  constexpr std::size_t digitsThatAlwaysFit = 19;  // UINT64_MAX has 20
  if (length <= digitsThatAlwaysFit) {
    bool number = true;
    for (std::size_t i = 0; i < length; ++i) {
      unsigned digit = static_cast<unsigned>(text[i]) - '0';
      number &= digit <= 9;
      value = value * 10 + digit;
    }
    if (!number) return "size is not a number";
    *size = value;
    return nullptr;
  }
  // Compared with constants: a division per digit would cost more than
  // all the rest of a rom's reading.
  constexpr std::uint64_t lastSafe = UINT64_MAX / 10, lastDigit = UINT64_MAX % 10;
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return "size is not a number";
    unsigned digit = text[i] - '0';
    if (value > lastSafe || (value == lastSafe && digit > lastDigit)) return "size is too large";
    value = value * 10 + digit;
  }
  *size = value;
  return nullptr;
}

namespace {

// Hex digit values, 16 for any other byte: a look-up instead of branches
// that mispredict on the mix of digits and letters in every CRC.
constexpr std::array<unsigned char, 256> makeHexValues() {
  std::array<unsigned char, 256> table{};
  for (int c = 0; c < 256; ++c) {
    int digit = datDigitValue(static_cast<unsigned char>(c), true);
    table[static_cast<std::size_t>(c)] = static_cast<unsigned char>(digit < 0 ? 16 : digit);
  }
  return table;
}

constexpr std::array<unsigned char, 256> hexValues = makeHexValues();

}  // namespace

namespace {

// The value of `length` hex digits; bit 16 of *invalid set by any other byte.
template <std::size_t Fixed>
std::uint32_t hexDigitsValue(const unsigned char* text, std::size_t length, unsigned char* invalid) {
  if (Fixed != 0) length = Fixed;  // a fixed count is unrolled: nearly every CRC has eight digits
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < length; ++i) {
    unsigned char digit = hexValues[text[i]];
    *invalid |= digit & 16;
    value = value << 4 | (digit & 15u);
  }
  return value;
}

}  // namespace

const char* parseDatCrc(const unsigned char* text, std::size_t length, std::uint32_t* crc) {
  const char* wrong = "crc is not 1 to 8 hex digits";
  if (length == 0 || length > 8) return wrong;
  unsigned char invalid = 0;
  std::uint32_t value = length == 8 ? hexDigitsValue<8>(text, length, &invalid) : hexDigitsValue<0>(text, length, &invalid);
  if (invalid != 0) return wrong;
  *crc = value;
  return nullptr;
}

bool datWordIs(const unsigned char* text, std::size_t length, const char* lowerWord) {
  if (length != std::strlen(lowerWord)) return false;
  for (std::size_t i = 0; i < length; ++i) {
    if (asciiLower(static_cast<char>(text[i])) != lowerWord[i]) return false;
  }
  return true;
}

void noteDatHashes(DatFile* dat, const RomHashes& hashes) {
  if (hashes.kinds == 0 && dat->hashes.empty()) return;
  // Room for as many as the entries have, at once: a DAT that gives one
  // hash gives them for most roms, and growing by doubling would copy them.
  if (dat->hashes.empty()) dat->hashes.reserve(dat->entries.capacity());
  dat->hashes.resize(dat->entries.size() - 1);  // the entries before have none
  dat->hashes.push_back(hashes);
}

std::uint32_t addDatGame(DatFile* dat, std::string_view name) {
  auto index = static_cast<std::uint32_t>(dat->games.size());
  dat->games.push_back(name);
  return index;
}
