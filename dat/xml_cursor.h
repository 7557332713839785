// The XML side of the XML DAT reader: a cursor over the file's bytes and the
// lexical pieces of XML it moves over (blanks, names, quoted texts,
// character data with its references, CDATA text, the DOCTYPE). Each move
// that meets something malformed stops with the line and a short text
// (datFail) and returns false. What the elements mean is dat_xml.cpp's.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "dat/byte_scan.h"
#include "dat/dat_common.h"
#include "dat/dat_file.h"

struct XmlCursor {
  const unsigned char* data = nullptr;
  std::size_t length = 0;
  DatError* error = nullptr;
  std::size_t pos = 0;  // the next byte to read
};

/// Fills the error with the line of `at` and the message; returns false.
bool xmlFail(XmlCursor& r, std::size_t at, const char* message);

/// All the bytes, as text.
std::string_view xmlView(const XmlCursor& r);

// The moves below run for every tag and attribute of a DAT of a hundred
// thousand games: they live here so that the compiler can inline them.

/// Do the bytes at r.pos begin with `text`?
inline bool xmlStartsWith(const XmlCursor& r, const char* text) {
  std::size_t length = std::strlen(text);
  return r.pos <= r.length && r.length - r.pos >= length && std::memcmp(r.data + r.pos, text, length) == 0;
}

/// Are the `length` bytes at `start` the name `name`? (They lie inside the
/// data: the caller has read them.)
template <std::size_t Size>
bool xmlNameIs(const XmlCursor& r, std::size_t start, std::size_t length, const char (&name)[Size]) {
  // The name's length is known here, so the comparison is a few loads.
  return length == Size - 1 && std::memcmp(r.data + start, name, Size - 1) == 0;
}

/// Moves past blanks; true when there were any. (This loop and the ones
/// below keep the position in a local: a byte read through the data pointer
/// could alias the cursor, which would cost a store per byte.)
inline bool skipXmlBlanks(XmlCursor& r) {
  const unsigned char* data = r.data;
  std::size_t length = r.length, from = r.pos, pos = from;
  while (pos < length && isDatBlank(data[pos])) ++pos;
  r.pos = pos;
  return pos > from;
}

/// Moves past the next `terminator` at or after `from`; fails at `start`
/// with `message` when there is none.
bool skipXmlPast(XmlCursor& r, std::size_t from, const char* terminator, std::size_t start,
                 const char* message);

/// Moves past a quoted text in a declaration (the quote is at r.pos).
bool skipXmlQuoted(XmlCursor& r, const char* message);

/// 1 for the bytes that may appear in a name, 2 for those that may also
/// start one (ASCII letters and digits, "_:-." and every byte of a UTF-8
/// sequence).
extern const std::array<unsigned char, 256> xmlNameBytes;

/// Reads an element or attribute name at r.pos; its length, 0 when none.
inline std::size_t readXmlName(XmlCursor& r) {
  const unsigned char* data = r.data;
  std::size_t length = r.length, start = r.pos, pos = start;
  if (pos >= length || (xmlNameBytes[data[pos]] & 2) == 0) return 0;
  ++pos;
  while (pos < length && xmlNameBytes[data[pos]] != 0) ++pos;
  r.pos = pos;
  return pos - start;
}

/// End of the bytes from r.pos on that character data keeps as they are,
/// up to `stop` ('<' or a quote). Most bytes of a DAT are such bytes. A
/// plain run of text ends at "<", "&" and every control but LF and tab (a
/// CR among them); one of an attribute value at "<", "&", its quote and
/// every control.
inline std::size_t xmlPlainRunEnd(const XmlCursor& r, unsigned char stop, bool attribute) {
  ByteStops<3> stops;
  stops.passTabAndLineFeed = !attribute;
  stops.bytes = {'<', '&', stop};
  return findByteStop(r.data, r.pos, r.length, stops);
}

/// Character data up to `stop` ('<' or a quote; not consumed) or the end,
/// appended to *out (out may be null: checked, not kept): references
/// replaced, CR LF and a lone CR made LF; in attribute values every line break and tab becomes a
/// blank, as XML has it, and "<" stops the run early.
bool decodeXmlRun(XmlCursor& r, std::string* out, unsigned char stop, bool attribute);

/// The raw text of a CDATA section (bytes `from` to `to`), line ends made
/// LF, appended to *out (may be null).
bool appendXmlRaw(XmlCursor& r, std::size_t from, std::size_t to, std::string* out);

/// Moves past a whole DOCTYPE (r.pos at its "<!DOCTYPE"), internal subset
/// included; entity definitions in it are refused.
bool skipXmlDoctype(XmlCursor& r);
