#include "core/a78_header.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::size_t headerSize = 128;
constexpr int newestVersion = 4;
constexpr const char endText[] = "ACTUAL CART DATA STARTS HERE";

// Cart-type bits that each select a bank-switching scheme: a header may
// name one at most. Without any, the data is mapped linearly, which holds
// no more than 48K.
constexpr unsigned supergameBit = 1u << 1;
constexpr unsigned activisionBit = 1u << 8;
constexpr unsigned absoluteBit = 1u << 9;
constexpr unsigned souperBit = 1u << 12;
constexpr std::size_t largestLinearData = 48 * 1024;

// The controller codes the layout defines (0 none ... 12), the mappers of
// version 4 (linear, supergame, activision, absolute, souper) and the
// POKEY places its audio field can name (none, $440, $450, both, $800,
// $4000).
constexpr unsigned lastController = 12;
constexpr unsigned lastMapper = 4;
constexpr unsigned lastPokeyPlace = 5;

struct Header {
  const unsigned char* bytes;
  std::size_t dataSize;
  int version;  // the version whose fields are checked (1 to 4)
  TvSystem expected;
};

using Findings = std::vector<std::string>;

struct Field;
using FieldCheck = void (*)(const Header&, const Field&, Findings&);

struct Field {
  const char* name;
  unsigned offset;
  unsigned length;
  int since;  // the header version that brought the field
  FieldCheck check;
};

unsigned bigEndian(const unsigned char* bytes, unsigned length) {
  unsigned value = 0;
  for (unsigned i = 0; i < length; ++i) value = (value << 8) | bytes[i];
  return value;
}

unsigned valueOf(const Header& h, const Field& f) { return bigEndian(h.bytes + f.offset, f.length); }

void add(Findings& findings, const Field& f, const std::string& detail) {
  findings.push_back(std::string(f.name) + ": " + detail);
}

std::string number(unsigned long value) { return std::to_string(value); }

// "0x" and `digits` hexadecimal digits.
std::string hex(unsigned long value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*lx", digits, value);
  return text;
}

bool allBytes(const unsigned char* bytes, std::size_t length, unsigned char value) {
  for (std::size_t i = 0; i < length; ++i) {
    if (bytes[i] != value) return false;
  }
  return true;
}

void checkZero(const Header& h, const Field& f, Findings& findings) {
  if (!allBytes(h.bytes + f.offset, f.length, 0)) add(findings, f, "not zero");
}

void checkVersion(const Header& h, const Field& f, Findings& findings) {
  unsigned version = h.bytes[f.offset];
  if (version < 1 || version > newestVersion) add(findings, f, number(version) + " is none of 1 to 4");
}

// "ATARI7800" is there (the image was taken for headered on it); the seven
// bytes after it pad the 16-byte field, all zero or all blank.
void checkMagic(const Header& h, const Field& f, Findings& findings) {
  const unsigned char* pad = h.bytes + f.offset + 9;
  if (!allBytes(pad, f.length - 9, 0) && !allBytes(pad, f.length - 9, ' ')) {
    add(findings, f, "\"ATARI7800\" not zero- or blank-padded");
  }
}

// Printable text, then zero or blank padding to the field's end.
void checkTitle(const Header& h, const Field& f, Findings& findings) {
  const unsigned char* title = h.bytes + f.offset;
  std::size_t end = 0;
  while (end < f.length && title[end] != 0) ++end;
  bool printable = true;
  bool blank = true;
  for (std::size_t i = 0; i < end; ++i) {
    printable = printable && title[i] >= 0x20 && title[i] < 0x7f;
    blank = blank && title[i] == ' ';
  }
  if (end == 0 || blank) add(findings, f, "empty");
  if (!printable) add(findings, f, "holds bytes that are not printable text");
  if (!allBytes(title + end, f.length - end, 0)) add(findings, f, "bytes after its end");
}

void checkRomSize(const Header& h, const Field& f, Findings& findings) {
  unsigned long field = valueOf(h, f);
  if (field != h.dataSize) add(findings, f, "field " + number(field) + ", data " + number(h.dataSize));
}

int banking(unsigned cartType) {
  int schemes = 0;
  for (unsigned bit : {supergameBit, activisionBit, absoluteBit, souperBit}) schemes += (cartType & bit) != 0;
  return schemes;
}

void checkCartType(const Header& h, const Field& f, Findings& findings) {
  unsigned cartType = valueOf(h, f);
  int schemes = banking(cartType);
  if (schemes > 1) {
    std::string count = number(static_cast<unsigned long>(schemes));
    add(findings, f, hex(cartType, 4) + " names " + count + " bank-switching schemes");
  }
  if (schemes == 0 && h.dataSize > largestLinearData) {
    add(findings, f, "no bank switching for " + number(h.dataSize) + " bytes of data");
  }
}

void checkController(const Header& h, const Field& f, Findings& findings) {
  unsigned code = valueOf(h, f);
  if (code > lastController) add(findings, f, number(code) + " is no controller");
}

// Bit 0: PAL; bit 1: composite; bit 2 (version 4): multi-region. A
// multi-region header suits either system.
void checkTv(const Header& h, const Field& f, Findings& findings) {
  unsigned tv = valueOf(h, f);
  unsigned known = h.version >= 4 ? 0x07u : 0x03u;
  if ((tv & ~known) != 0) add(findings, f, "unknown bits " + hex(tv & ~known, 2));
  if ((tv & 0x04u) != 0) return;
  bool pal = (tv & 0x01u) != 0;
  if (h.expected == TvSystem::Pal && !pal) add(findings, f, "NTSC, the table says PAL");
  if (h.expected == TvSystem::Ntsc && pal) add(findings, f, "PAL, the table says NTSC");
}

// Bit 0: high score cartridge; bit 1: SaveKey or AtariVox.
void checkSaveDevice(const Header& h, const Field& f, Findings& findings) {
  unsigned devices = valueOf(h, f);
  if ((devices & ~0x03u) != 0) add(findings, f, "unknown bits " + hex(devices & ~0x03u, 2));
}

// Bit 0: the expansion module.
void checkPassthrough(const Header& h, const Field& f, Findings& findings) {
  unsigned device = valueOf(h, f);
  if ((device & ~0x01u) != 0) add(findings, f, "unknown bits " + hex(device & ~0x01u, 2));
}

// Version 4 says the mapper in a field of its own; the cart-type word stays
// for older readers and must say the same.
void checkMapper(const Header& h, const Field& f, Findings& findings) {
  unsigned mapper = valueOf(h, f);
  if (mapper > lastMapper) {
    add(findings, f, number(mapper) + " is none of 0 to 4");
    return;
  }
  static const unsigned schemeBits[] = {0, supergameBit, activisionBit, absoluteBit, souperBit};
  unsigned cartType = bigEndian(h.bytes + 53, 2);
  bool agrees = mapper == 0 ? banking(cartType) == 0 : (cartType & schemeBits[mapper]) != 0;
  if (!agrees) add(findings, f, number(mapper) + " disagrees with cart type " + hex(cartType, 4));
}

// Bit 7 marks bankset ROM for every mapper; the low bits choose what sits
// at $4000: two of them for the linear mapper (four choices), three for
// supergame (seven choices); the other mappers have none.
void checkMapperOptions(const Header& h, const Field& f, Findings& findings) {
  unsigned options = valueOf(h, f) & 0x7fu;
  unsigned mapper = h.bytes[64];
  bool fits = mapper == 0 ? options <= 3 : mapper == 1 ? options <= 6 : options == 0;
  if (mapper <= lastMapper && !fits) add(findings, f, hex(options, 2) + " unknown for mapper " + number(mapper));
}

// Bits 0-2: where POKEY sits; bit 3: YM2151; bit 4: COVOX; bit 5: ADPCM.
void checkAudio(const Header& h, const Field& f, Findings& findings) {
  unsigned audio = valueOf(h, f);
  if ((audio & 0x07u) > lastPokeyPlace) add(findings, f, "POKEY place " + number(audio & 0x07u) + " unknown");
  if ((audio & ~0x3fu) != 0) add(findings, f, "unknown bits " + hex(audio & ~0x3fu, 4));
}

// Bits 0-1: the two POKEYs' IRQ; bit 2: the YM2151's.
void checkInterrupt(const Header& h, const Field& f, Findings& findings) {
  unsigned interrupt = valueOf(h, f);
  if ((interrupt & ~0x07u) != 0) add(findings, f, "unknown bits " + hex(interrupt & ~0x07u, 4));
}

void checkEndText(const Header& h, const Field& f, Findings& findings) {
  if (std::memcmp(h.bytes + f.offset, endText, f.length) != 0) add(findings, f, "missing");
}

// The header from byte 0 to byte 127, every byte in one row.
const Field fields[] = {
    {"version", 0, 1, 1, checkVersion},
    {"magic", 1, 16, 1, checkMagic},
    {"title", 17, 32, 1, checkTitle},
    {"ROM size", 49, 4, 1, checkRomSize},
    {"cart type", 53, 2, 1, checkCartType},
    {"controller 1", 55, 1, 1, checkController},
    {"controller 2", 56, 1, 1, checkController},
    {"TV type", 57, 1, 1, checkTv},
    {"save device", 58, 1, 1, checkSaveDevice},
    {"reserved bytes 59-62", 59, 4, 1, checkZero},
    {"slot passthrough", 63, 1, 3, checkPassthrough},
    {"mapper", 64, 1, 4, checkMapper},
    {"mapper options", 65, 1, 4, checkMapperOptions},
    {"audio", 66, 2, 4, checkAudio},
    {"interrupt", 68, 2, 4, checkInterrupt},
    {"reserved bytes 70-99", 70, 30, 1, checkZero},
    {"end text", 100, 28, 1, checkEndText},
};

static_assert(sizeof endText - 1 == 28, "the end text fills bytes 100 to 127");

// An unknown version is judged by the nearest known one: its findings then
// say what a reader of that version would make of it.
int judgedVersion(unsigned char version) {
  if (version < 1) return 1;
  return version > newestVersion ? newestVersion : version;
}

bool namesWord(const char* group, std::size_t length, const char* word) {
  std::size_t wordLength = std::strlen(word);
  for (std::size_t at = 0; at + wordLength <= length; ++at) {
    bool starts = at == 0 || group[at - 1] == ' ' || group[at - 1] == ',';
    bool ends = at + wordLength == length || group[at + wordLength] == ',' || group[at + wordLength] == ' ';
    if (starts && ends && std::strncmp(group + at, word, wordLength) == 0) return true;
  }
  return false;
}

}  // namespace

TvSystem tvSystemOfName(const char* name) {
  bool pal = false;
  bool ntsc = false;
  for (const char* open = std::strchr(name, '('); open != nullptr; open = std::strchr(open + 1, '(')) {
    const char* close = std::strchr(open, ')');
    if (close == nullptr) break;
    const char* group = open + 1;
    std::size_t length = static_cast<std::size_t>(close - group);
    pal = pal || namesWord(group, length, "PAL") || namesWord(group, length, "Europe");
    ntsc = ntsc || namesWord(group, length, "NTSC") || namesWord(group, length, "USA");
  }
  if (pal == ntsc) return TvSystem::Unstated;
  return pal ? TvSystem::Pal : TvSystem::Ntsc;
}

std::vector<std::string> a78HeaderFindings(const unsigned char* image, std::size_t size, TvSystem expected) {
  Findings findings;
  if (size < headerSize) return findings;
  Header header{image, size - headerSize, judgedVersion(image[0]), expected};
  for (const Field& field : fields) {
    if (header.version >= field.since) {
      field.check(header, field, findings);
    } else if (!allBytes(image + field.offset, field.length, 0)) {
      add(findings, field, "set in a version " + number(image[0]) + " header");
    }
  }
  return findings;
}

std::string joinFindings(const std::vector<std::string>& findings) {
  std::string text;
  for (const std::string& finding : findings) text += (text.empty() ? "" : "; ") + finding;
  return text;
}
