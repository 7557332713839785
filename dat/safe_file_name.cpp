#include "dat/safe_file_name.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/ascii.h"
#include "dat/dat_file.h"

namespace {

constexpr std::array<bool, 256> makeForbiddenBytes() {
  std::array<bool, 256> table{};
  for (int c = 0; c < 32; ++c) table[static_cast<std::size_t>(c)] = true;
  for (unsigned char c : {'/', '\\', '<', '>', ':', '"', '|', '?', '*'}) table[c] = true;
  return table;
}

// A table, since every game name of a large DAT is tested.
constexpr std::array<bool, 256> forbiddenBytes = makeForbiddenBytes();

bool forbiddenInFileName(unsigned char c) { return forbiddenBytes[c]; }

#if defined(__SSE2__)
// A bit per byte of the 16 at `at` that no file name may hold.
inline __m128i equalTo(__m128i bytes, char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); }

inline unsigned forbiddenBits(const unsigned char* at) {
  __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  __m128i below32 = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(31)), bytes);
  __m128i slashes = _mm_or_si128(equalTo(bytes, '/'), equalTo(bytes, '\\'));
  __m128i angles = _mm_or_si128(equalTo(bytes, '<'), equalTo(bytes, '>'));
  __m128i marks = _mm_or_si128(_mm_or_si128(equalTo(bytes, ':'), equalTo(bytes, '"')),
                               _mm_or_si128(equalTo(bytes, '|'), _mm_or_si128(equalTo(bytes, '?'), equalTo(bytes, '*'))));
  __m128i hit = _mm_or_si128(_mm_or_si128(below32, slashes), _mm_or_si128(angles, marks));
  return static_cast<unsigned>(_mm_movemask_epi8(hit));
}
#endif

// Every game name of a large DAT is checked: sixteen bytes at a time, the
// last sixteen read again where the length is not a multiple of them.
bool hasForbiddenByte(std::string_view name) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
  std::size_t length = name.size(), pos = 0;
#if defined(__SSE2__)
  if (length >= 16) {
    for (; length - pos >= 16; pos += 16) {
      if (forbiddenBits(bytes + pos) != 0) return true;
    }
    return pos < length && forbiddenBits(bytes + length - 16) != 0;
  }
#endif
  bool forbidden = false;
  for (; pos < length; ++pos) forbidden |= forbiddenBytes[bytes[pos]];
  return forbidden;
}

// The longest device name, "CONOUT$" (a superscript digit is two bytes, so
// "COM" and one is five): longer names are never devices, and a DAT of a
// hundred thousand games is mostly such names.
constexpr std::size_t longestDeviceName = 7;

bool equalsIgnoringCase(std::string_view text, std::size_t length, const char* word) {
  if (length != std::strlen(word)) return false;
  for (std::size_t i = 0; i < length; ++i) {
    if (asciiUpper(text[i]) != word[i]) return false;
  }
  return true;
}

// Windows opens the device instead of a file for these names, whatever
// follows the first dot. Superscript digits come as UTF-8.
bool isDeviceName(std::string_view name, std::size_t baseLength) {
  if (baseLength < 3 || baseLength > longestDeviceName) return false;
  static const char* const fixed[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* word : fixed) {
    if (equalsIgnoringCase(name, baseLength, word)) return true;
  }
  static const char* const digits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
                                       "\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};
  for (const char* prefix : {"COM", "LPT"}) {
    for (const char* digit : digits) {
      if (equalsIgnoringCase(name, baseLength, (std::string(prefix) + digit).c_str())) return true;
    }
  }
  return false;
}

// Length of the part before the first dot, without the blanks that Windows
// drops there ("CON .txt" is the device too).
std::size_t deviceBaseLength(std::string_view name) {
  std::size_t length = name.find('.');
  if (length == std::string_view::npos) length = name.size();
  while (length > 0 && name[length - 1] == ' ') --length;
  return length;
}

}  // namespace

std::string safeFileName(std::string_view name) {
  std::string safe(name);
  for (char& c : safe) {
    if (forbiddenInFileName(static_cast<unsigned char>(c))) c = safeNameReplacement;
  }
  while (!safe.empty() && (safe.back() == '.' || safe.back() == ' ')) safe.pop_back();
  if (safe.empty()) return std::string(1, safeNameReplacement);
  std::size_t base = deviceBaseLength(safe);
  if (isDeviceName(safe, base)) safe.insert(base, 1, safeNameReplacement);
  return safe;
}

bool isSafeFileName(std::string_view name) {
  if (name.empty() || name.back() == '.' || name.back() == ' ') return false;
  if (hasForbiddenByte(name)) return false;
  // Every device name starts with one of these letters; most game names do
  // not, and need no search for their first dot.
  char first = asciiUpper(name[0]);
  if (first != 'C' && first != 'P' && first != 'A' && first != 'N' && first != 'L') return true;
  return !isDeviceName(name, deviceBaseLength(name));
}

std::uint32_t addDatGame(DatFile* dat, std::string_view name) {
  auto index = static_cast<std::uint32_t>(dat->games.size());
  if (!isSafeFileName(name)) dat->gamesNotFileNames.push_back(index);
  dat->games.push_back(name);
  return index;
}
