// Character data: the five named entities and character references made
// UTF-8, line ends made LF, and CDATA text taken as it stands.
#include <cstdint>
#include <string>
#include <utility>

#include "dat/dat_common.h"
#include "dat/xml_cursor.h"

namespace {

// Encodes a code point in one to four UTF-8 bytes, for example 0xE9 as C3 A9. Callers pass only 1
// to 0x10FFFF outside the surrogates.
void appendUtf8(std::string* out, std::uint32_t code) {
  if (code < 0x80) {
    out->push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out->push_back(static_cast<char>(0xC0 | code >> 6));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | code >> 12));
    out->push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | code >> 18));
    out->push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// "&#233;" or "&#xE9;" with r.pos behind the "#"; emits UTF-8.
bool readCharacterReference(XmlCursor& r, std::size_t amp, std::string* out) {
  // Only a lowercase "x" marks hex. In "&#X41;" the "X" is not a digit, so no digits are read and
  // the reference is malformed.
  bool hex = r.pos < r.length && r.data[r.pos] == 'x';
  if (hex) ++r.pos;
  std::uint32_t code = 0;
  std::size_t digits = 0;
  for (; r.pos < r.length; ++r.pos, ++digits) {
    int d = datDigitValue(r.data[r.pos], hex);
    if (d < 0) break;
    code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
    // From 0x110000 the next step is at most 0x110000 * 16 + 15 = 0x110000F, which fits in 32
    // bits. Long digit strings therefore end as out of range instead of wrapping into range.
    if (code > 0x10FFFF) code = 0x110000;  // stays out of range without overflowing
  }
  // At least one digit must be followed directly by ";": "&#12a;" stops at "a" and fails. Every
  // error here is reported at the "&" position.
  if (digits == 0 || r.pos >= r.length || r.data[r.pos] != ';') {
    return xmlFail(r, amp, "malformed character reference");
  }
  ++r.pos;
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return xmlFail(r, amp, "character reference out of range");
  }
  // A null `out` only validates the reference and moves the cursor past it.
  if (out != nullptr) appendUtf8(out, code);
  return true;
}

// One of the five named entities, with r.pos behind the "&".
bool readNamedEntity(XmlCursor& r, std::size_t amp, std::string* out) {
  static const std::pair<const char*, char> entities[] = {
      {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
  std::size_t start = r.pos;
  std::size_t length = readXmlName(r);
  // "& Jerry" gives an empty name and "&amp" has no ";", so both are malformed before any lookup
  // is done.
  if (length == 0 || r.pos >= r.length || r.data[r.pos] != ';') {
    return xmlFail(r, amp, "malformed entity reference");
  }
  ++r.pos;
  for (const auto& [name, value] : entities) {
    // Only the five predefined names match, each giving one byte; any other well-formed name is an
    // undefined entity.
    if (xmlView(r).substr(start, length) == name) {
      if (out != nullptr) out->push_back(value);
      return true;
    }
  }
  return xmlFail(r, amp, "undefined entity");
}

bool readReference(XmlCursor& r, std::string* out) {
  // Keeps the "&" position so errors point at the start of the reference.
  std::size_t amp = r.pos++;
  if (r.pos < r.length && r.data[r.pos] == '#') {
    ++r.pos;
    return readCharacterReference(r, amp, out);
  }
  return readNamedEntity(r, amp, out);
}

}  // namespace

bool decodeXmlRun(XmlCursor& r, std::string* out, unsigned char stop, bool attribute) {
  while (r.pos < r.length) {
    // Plain bytes are copied in bulk, and only the byte that ends the run is looked at singly.
    std::size_t plain = xmlPlainRunEnd(r, stop, attribute);
    if (out != nullptr) out->append(reinterpret_cast<const char*>(r.data + r.pos), plain - r.pos);
    r.pos = plain;
    if (r.pos >= r.length) break;
    unsigned char c = r.data[r.pos];
    // The cursor stays on `stop`, or on "<" inside an attribute, so the caller sees that byte and
    // decides what it means.
    if (c == stop || (attribute && c == '<')) return true;
    if (c == '&') {
      if (!readReference(r, out)) return false;
      continue;
    }
    // Control bytes are refused here, in a run, with the line of the byte itself.
    if (isDatControl(c)) return xmlFail(r, r.pos, "control character in the file");
    ++r.pos;
    if (c == '\r') {
      // CRLF and a lone CR both become one LF, so "a\r\nb" gives "a\nb".
      if (r.pos < r.length && r.data[r.pos] == '\n') ++r.pos;
      c = '\n';
    }
    // In attributes LF and tab become a blank, after the CR step, so a CRLF in a value gives one
    // blank.
    if (attribute && (c == '\n' || c == '\t')) c = ' ';
    if (out != nullptr) out->push_back(static_cast<char>(c));
  }
  // Reaching the end of the data is not an error here; the caller decides whether the run was
  // unterminated.
  return true;
}

// Copies a raw span such as CDATA without decoding references. It still refuses control bytes and
// turns CRLF into LF and a lone CR into LF.
bool appendXmlRaw(XmlCursor& r, std::size_t from, std::size_t to, std::string* out) {
  for (std::size_t i = from; i < to; ++i) {
    unsigned char c = r.data[i];
    if (isDatControl(c)) return xmlFail(r, i, "control character in the file");
    if (c == '\r' && i + 1 < to && r.data[i + 1] == '\n') continue;
    if (out != nullptr) out->push_back(c == '\r' ? '\n' : static_cast<char>(c));
  }
  return true;
}
