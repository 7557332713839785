#include "romdb/known_roms.h"

#include <cstdlib>
#include <cstring>

std::uint32_t knownCrc[knownRomCount];
std::int8_t haveCount[knownRomCount];
std::int8_t runCount[knownRomCount];

namespace {
constexpr int crcDigits = 8;
constexpr int nameStart = crcDigits + 1;  // behind the CRC and its blank
}  // namespace

void initKnownRomArrays() {
  for (int i = 0; i < knownRomCount; ++i) {
    haveCount[i] = 0;
    runCount[i] = 0;
    knownCrc[i] = static_cast<std::uint32_t>(std::strtoul(KnownRomTable[i], nullptr, 16));
  }
}

int findKnownRom(std::uint32_t crc) {
  for (int i = 0; i < knownRomCount; ++i) {
    if (knownCrc[i] == crc) return i;
  }
  return -1;
}

int findKnownRomByText(const char* crcText) {
  if (crcText == nullptr || std::strlen(crcText) < crcDigits) return -1;
  for (int i = 0; i < knownRomCount; ++i) {
    if (std::strncmp(KnownRomTable[i], crcText, crcDigits) == 0) return i;
  }
  return -1;
}

const char* fullName(int index) { return KnownRomTable[index] + nameStart; }

const char* displayName(int index) {
  static char name[320];
  const char* in = fullName(index);
  std::size_t out = 0;
  while (*in != '\0' && out < sizeof name - 1) {
    if (*in == '<' || *in == '{') {
      // Either closing character ends either kind of annotation.
      while (*in != '\0' && *in != '>' && *in != '}') ++in;
      if (*in == '\0') break;
      ++in;
      continue;
    }
    name[out++] = *in++;
  }
  name[out] = '\0';
  return name;
}

void raiseCount(std::int8_t* counter) {
  // The counters are 8 bits wide; they stop at 127 instead of wrapping to a
  // negative count that would hide an owned entry.
  if (*counter < 127) ++*counter;
}
