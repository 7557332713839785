// The cursor's basic moves: blanks, names and quoted texts, and the byte
// classes of names.
#include <array>
#include <cstring>

#include "dat/dat_common.h"
#include "dat/xml_cursor.h"

namespace {

constexpr unsigned char nameByteClass(int c) {
  // Bytes from 0x80 up all start names, so UTF-8 sequences pass without being decoded.
  bool starts = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
  bool continues = starts || (c >= '0' && c <= '9') || c == '-' || c == '.';
  // Start bytes get 3, both bits, so they pass readXmlName's start test and its continue test: 'a'
  // gives 3, '7' gives 1, '<' gives 0.
  return starts ? 3 : continues ? 1 : 0;
}

constexpr std::array<unsigned char, 256> makeNameBytes() {
  std::array<unsigned char, 256> table{};
  for (int c = 0; c < 256; ++c) table[static_cast<std::size_t>(c)] = nameByteClass(c);
  return table;
}

}  // namespace

// Outside the namespace so that the header's inline readXmlName can index it.
extern const std::array<unsigned char, 256> xmlNameBytes = makeNameBytes();

bool xmlFail(XmlCursor& r, std::size_t at, const char* message) {
  return datFail(r.error, r.data, r.length, at, message);
}

std::string_view xmlView(const XmlCursor& r) {
  return std::string_view(reinterpret_cast<const char*>(r.data), r.length);
}

bool skipXmlPast(XmlCursor& r, std::size_t from, const char* terminator, std::size_t start,
                 const char* message) {
  std::size_t end = xmlView(r).find(terminator, from);
  // On failure r.pos stays where it was and the error names `start`; a "-->" found at 10 leaves
  // r.pos at 13.
  if (end == std::string_view::npos) return xmlFail(r, start, message);
  r.pos = end + std::strlen(terminator);
  return true;
}

bool skipXmlQuoted(XmlCursor& r, const char* message) {
  // The opening quote byte is also the closing one, so a ' text ends only at the next '.
  std::size_t end = xmlView(r).find(static_cast<char>(r.data[r.pos]), r.pos + 1);
  if (end == std::string_view::npos) return xmlFail(r, r.pos, message);
  r.pos = end + 1;
  return true;
}

