/*
 * Keeps the counters and CRCs beside the built-in table's text and answers entry questions from it
 * or from the active DAT table. initKnownRomArrays must run first: it sizes the counters for the
 * table in use and parses every built-in CRC text, which findKnownRom and entryCrc then read.
 */
#include "romdb/known_roms.h"

#include <cstdlib>
#include <cstring>

#include "romdb/dat_table.h"

std::uint32_t knownCrc[knownRomCount];
std::vector<std::int32_t> haveCount;
std::vector<std::int32_t> runCount;

namespace {
constexpr int crcDigits = 8;
constexpr int nameStart = crcDigits + 1;  // behind the CRC and its blank
}  // namespace

int tableEntryCount() {
  return datTableActive() ? static_cast<int>(datTable().roms.size()) : knownRomCount;
}

void initKnownRomArrays() {
  haveCount.assign(static_cast<std::size_t>(tableEntryCount()), 0);
  runCount.assign(static_cast<std::size_t>(tableEntryCount()), 0);
  for (int i = 0; i < knownRomCount; ++i) {
    // strtoul stops at the blank behind the eight digits, so only the CRC is parsed.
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

std::uint32_t entryCrc(int index) {
  return datTableActive() ? datTable().roms[static_cast<std::size_t>(index)].crc : knownCrc[index];
}

namespace {

std::uint32_t datGameOf(int index) { return datTable().roms[static_cast<std::size_t>(index)].game; }

}  // namespace

const char* fullName(int index) {
  if (datTableActive()) return datTable().gameNames.c_str(datGameOf(index));
  return KnownRomTable[index] + nameStart;
}

const char* displayName(int index) {
  if (datTableActive()) return datGameFileName(datGameOf(index));
  // One static buffer serves every call, so each call overwrites the name the previous one
  // returned.
  static char name[320];
  const char* in = fullName(index);
  std::size_t out = 0;
  // A name longer than 319 characters is cut to fit the buffer and its terminator.
  while (*in != '\0' && out < sizeof name - 1) {
    if (*in == '<' || *in == '{') {
      // Either closing character ends either kind of annotation.
      while (*in != '\0' && *in != '>' && *in != '}') ++in;
      // An annotation left open drops the rest of the name.
      if (*in == '\0') break;
      ++in;
      continue;
    }
    name[out++] = *in++;
  }
  name[out] = '\0';
  return name;
}

void raiseCount(std::int32_t* counter) {
  // The built-in table's counters were 8 bits wide and stop at 127 instead
  // of wrapping to a negative count; a DAT run counts every copy.
  if (datTableActive() || *counter < 127) ++*counter;
}
