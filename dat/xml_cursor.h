// The XML side of the XML DAT reader: a cursor over the file's bytes and the
// lexical pieces of XML it moves over (blanks, names, quoted texts,
// character data with its references, CDATA text, the DOCTYPE). Each move
// that meets something malformed stops with the line and a short text
// (datFail) and returns false. What the elements mean is dat_xml.cpp's.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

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

/// Do the bytes at r.pos begin with `text`?
bool xmlStartsWith(const XmlCursor& r, const char* text);

/// Are the `length` bytes at `start` the name `name`?
bool xmlNameIs(const XmlCursor& r, std::size_t start, std::size_t length, const char* name);

/// Moves past blanks; true when there were any.
bool skipXmlBlanks(XmlCursor& r);

/// Moves past the next `terminator` at or after `from`; fails at `start`
/// with `message` when there is none.
bool skipXmlPast(XmlCursor& r, std::size_t from, const char* terminator, std::size_t start,
                 const char* message);

/// Moves past a quoted text in a declaration (the quote is at r.pos).
bool skipXmlQuoted(XmlCursor& r, const char* message);

/// Reads an element or attribute name at r.pos; its length, 0 when none.
std::size_t readXmlName(XmlCursor& r);

/// Character data up to `stop` (not consumed) or the end, appended to *out
/// (out may be null: checked, not kept): references replaced, CR LF and a
/// lone CR made LF; in attribute values every line break and tab becomes a
/// blank, as XML has it, and "<" stops the run early.
bool decodeXmlRun(XmlCursor& r, std::string* out, unsigned char stop, bool attribute);

/// The raw text of a CDATA section (bytes `from` to `to`), line ends made
/// LF, appended to *out (may be null).
bool appendXmlRaw(XmlCursor& r, std::size_t from, std::size_t to, std::string* out);

/// Moves past a whole DOCTYPE (r.pos at its "<!DOCTYPE"), internal subset
/// included; entity definitions in it are refused.
bool skipXmlDoctype(XmlCursor& r);
