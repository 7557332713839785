// The cursor's basic moves: blanks, names and quoted texts.
#include <cstring>

#include "dat/dat_common.h"
#include "dat/xml_cursor.h"

namespace {

bool isNameByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == ':' || c == '-' || c == '.' || c >= 0x80;
}

}  // namespace

bool xmlFail(XmlCursor& r, std::size_t at, const char* message) {
  return datFail(r.error, r.data, r.length, at, message);
}

std::string_view xmlView(const XmlCursor& r) {
  return std::string_view(reinterpret_cast<const char*>(r.data), r.length);
}

// Both compare byte by byte and stop at the first difference: they are
// asked for every tag and attribute, mostly about words that differ at once.
bool xmlStartsWith(const XmlCursor& r, const char* text) {
  std::size_t at = r.pos;
  for (; *text != '\0'; ++text, ++at) {
    if (at >= r.length || r.data[at] != static_cast<unsigned char>(*text)) return false;
  }
  return true;
}

bool xmlNameIs(const XmlCursor& r, std::size_t start, std::size_t length, const char* name) {
  std::size_t i = 0;
  for (; i < length && name[i] != '\0'; ++i) {
    if (start + i >= r.length || r.data[start + i] != static_cast<unsigned char>(name[i])) return false;
  }
  return i == length && name[i] == '\0';
}

bool skipXmlBlanks(XmlCursor& r) {
  std::size_t from = r.pos;
  while (r.pos < r.length && isDatBlank(r.data[r.pos])) ++r.pos;
  return r.pos > from;
}

bool skipXmlPast(XmlCursor& r, std::size_t from, const char* terminator, std::size_t start,
                 const char* message) {
  std::size_t end = xmlView(r).find(terminator, from);
  if (end == std::string_view::npos) return xmlFail(r, start, message);
  r.pos = end + std::strlen(terminator);
  return true;
}

bool skipXmlQuoted(XmlCursor& r, const char* message) {
  std::size_t end = xmlView(r).find(static_cast<char>(r.data[r.pos]), r.pos + 1);
  if (end == std::string_view::npos) return xmlFail(r, r.pos, message);
  r.pos = end + 1;
  return true;
}

std::size_t readXmlName(XmlCursor& r) {
  std::size_t start = r.pos;
  if (start >= r.length) return 0;
  unsigned char first = r.data[start];
  if (!isNameByte(first) || (first >= '0' && first <= '9') || first == '-' || first == '.') return 0;
  while (r.pos < r.length && isNameByte(r.data[r.pos])) ++r.pos;
  return r.pos - start;
}
