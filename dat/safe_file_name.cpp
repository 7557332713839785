#include "dat/safe_file_name.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <utility>

#include "core/ascii.h"
#include "dat/byte_scan.h"
#include "dat/dat_file.h"

namespace {

// What no file name may hold besides the bytes below 32.
constexpr ByteStops<9> forbiddenStops{false, {'/', '\\', '<', '>', ':', '"', '|', '?', '*'}};

// Every game name of a large DAT is checked, sixteen bytes at a time.
bool hasForbiddenByte(std::string_view name) {
  return holdsByteStop(reinterpret_cast<const unsigned char*>(name.data()), name.size(), forbiddenStops);
}

// The longest device name, "CONOUT$" (a superscript digit is two bytes, so
// "COM" and one is five): longer names are never devices, and a DAT of a
// hundred thousand games is mostly such names.
constexpr std::size_t longestDeviceName = 7;

bool equalsIgnoringCase(std::string_view text, std::size_t length, const char* word) {
  return length == std::strlen(word) && asciiEqualIgnoringCase(text.data(), word, length);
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
    if (forbiddenStops.stopsAt(static_cast<unsigned char>(c))) c = safeNameReplacement;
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
