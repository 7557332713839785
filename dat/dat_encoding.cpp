/*
 * Works out which encoding a DAT's bytes are in and turns single-byte encodings into UTF-8.
 * datEncodingOf checks a byte-order mark first, then the name the XML declaration gives, and
 * otherwise validates the bytes as UTF-8, falling back to Latin-1 when they fail.
 * utf8FromSingleByte maps each byte to one code point and writes it through appendUtf8, taking the
 * Windows-1252 table only for bytes 0x80 to 0x9F.
 */
#include "dat/dat_encoding.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "core/ascii.h"
#include "dat/dat_common.h"

namespace {

// Windows-1252 where it differs from Latin-1: 0x80 to 0x9F. The five bytes
// it leaves undefined keep their Latin-1 meaning.
constexpr std::uint16_t windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The value of the declaration's encoding, lower-cased; empty without one.
// The declaration stands at the very start of the file, and is short.
std::string declaredEncoding(const unsigned char* data, std::size_t length) {
  // Only the first 256 bytes are searched, so a declaration that closes later yields no encoding.
  const std::string text(reinterpret_cast<const char*>(data), length < 256 ? length : 256);
  if (text.rfind("<?xml", 0) != 0) return std::string();
  std::size_t end = text.find("?>");
  std::size_t at = text.find("encoding");
  // An "encoding" found after "?>" belongs to the document, not the declaration, and is ignored.
  if (end == std::string::npos || at == std::string::npos || at > end) return std::string();
  at = text.find_first_of("\"'", at);
  if (at == std::string::npos || at > end) return std::string();
  // The value must close with the same quote it opened with, so both quote styles work.
  std::size_t close = text.find(text[at], at + 1);
  if (close == std::string::npos || close > end) return std::string();
  std::string value = text.substr(at + 1, close - at - 1);
  // Lower-cased so that "ISO-8859-1" matches the aliases below.
  for (char& c : value) c = asciiLower(c);
  return value;
}

bool isLatin1Name(const std::string& name) {
  for (const char* alias : {"iso-8859-1", "iso8859-1", "iso_8859-1", "latin1", "latin-1", "l1", "cp819"}) {
    if (name == alias) return true;
  }
  return false;
}

// Three bytes at most suffice: every code passed in comes from one byte or from the 16-bit table,
// so it never exceeds 0xFFFF.
void appendUtf8(std::uint32_t code, std::vector<unsigned char>* out) {
  if (code < 0x80) {
    out->push_back(static_cast<unsigned char>(code));
  } else if (code < 0x800) {
    out->push_back(static_cast<unsigned char>(0xC0 | (code >> 6)));
    out->push_back(static_cast<unsigned char>(0x80 | (code & 0x3F)));
  } else {
    out->push_back(static_cast<unsigned char>(0xE0 | (code >> 12)));
    out->push_back(static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<unsigned char>(0x80 | (code & 0x3F)));
  }
}

// Length of the UTF-8 sequence at data[0], or 0 when it is not one.
std::size_t sequenceLength(const unsigned char* data, std::size_t left) {
  unsigned char lead = data[0];
  std::size_t length;
  std::uint32_t lowest;
  // Leads 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 only values above
  // U+10FFFF, so both fall to the refusal below.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, lowest = 0x10000;
  } else {
    return 0;
  }
  if (left < length) return 0;
  // The mask keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
  std::uint32_t code = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((data[i] & 0xC0) != 0x80) return 0;
    code = (code << 6) | (data[i] & 0x3F);
  }
  bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  // The lowest value per length refuses overlong forms: E0 80 AF decodes to 0x2F, below 0x800.
  return code < lowest || surrogate || code > 0x10FFFF ? 0 : length;
}

}  // namespace

bool isValidUtf8(const unsigned char* data, std::size_t length) {
  std::size_t at = 0;
  while (at < length) {
    // A DAT is mostly ASCII: eight bytes at a time while none is above 0x7F.
    std::uint64_t word = 0;
    // memcpy reads the eight bytes without an aligned load; with fewer than eight left, the bytes
    // are checked one at a time.
    if (length - at >= sizeof word) std::memcpy(&word, data + at, sizeof word);
    if (length - at >= sizeof word && (word & 0x8080808080808080ULL) == 0) {
      at += sizeof word;
      continue;
    }
    if (data[at] < 0x80) {
      ++at;
      continue;
    }
    // Zero covers a bad lead, a bad continuation byte and a sequence cut short by the end of the
    // data.
    std::size_t step = sequenceLength(data + at, length - at);
    if (step == 0) return false;
    at += step;
  }
  return true;
}

DatEncoding datEncodingOf(const unsigned char* data, std::size_t length) {
  // The mark wins over any declared name.
  if (datByteOrderMarkLength(data, length) != 0) return DatEncoding::utf8;
  std::string declared = declaredEncoding(data, length);
  if (isLatin1Name(declared)) return DatEncoding::latin1;
  if (declared == "windows-1252" || declared == "cp1252") return DatEncoding::windows1252;
  // Reached for no declaration, a UTF-8 one or any other name; bytes that fail validation are read
  // as Latin-1.
  return isValidUtf8(data, length) ? DatEncoding::utf8 : DatEncoding::latin1;
}

std::vector<unsigned char> utf8FromSingleByte(const unsigned char* data, std::size_t length, DatEncoding encoding) {
  std::vector<unsigned char> out;
  // Room for some growth up front: each byte above 0x7F becomes two or three bytes.
  out.reserve(length + length / 8);
  for (std::size_t i = 0; i < length; ++i) {
    unsigned char byte = data[i];
    // Latin-1 maps each byte to the code point of the same value; only Windows-1252 replaces 0x80
    // to 0x9F through the table.
    bool windows = encoding == DatEncoding::windows1252 && byte >= 0x80 && byte < 0xA0;
    appendUtf8(windows ? windows1252High[byte - 0x80] : byte, &out);
  }
  return out;
}
