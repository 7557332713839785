// XML DATs: a single forward pass over the bytes with an explicit stack of
// open elements (never recursion), so the work is linear and the nesting
// bounded by datMaxDepth whatever the input holds.
#include "dat/dat_xml.h"

#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dat/dat_common.h"

namespace {

constexpr std::size_t noGame = static_cast<std::size_t>(-1);

// What an element means to the reader; everything else is Kind::other and
// passed over with all it holds.
enum class Kind : unsigned char { root, header, headerField, game, rom, other };

struct OpenElement {
  std::size_t tag;  // offset of its "<", for messages
  std::size_t nameStart;
  std::size_t nameLength;
  Kind kind;
};

// The attributes the reader keeps from one start tag.
struct TagAttributes {
  bool hasName = false, hasSize = false, hasCrc = false;
  std::size_t sizeAt = 0, crcAt = 0;
  std::string name, size, crc;
};

struct XmlReader {
  const unsigned char* data = nullptr;
  std::size_t length = 0;
  DatFile* dat = nullptr;
  DatError* error = nullptr;
  std::size_t pos = 0;
  std::vector<OpenElement> open;
  bool rootSeen = false;
  bool doctypeSeen = false;
  std::string* field = nullptr;  // the header field whose text is being read
  std::string gameName;          // of the open game
  std::size_t gameIndex = noGame;  // its index in dat->games once it has an entry
  TagAttributes attributes;
};

bool fail(XmlReader& r, std::size_t at, const char* message) {
  return datFail(r.error, r.data, r.length, at, message);
}

std::string_view view(const XmlReader& r) {
  return std::string_view(reinterpret_cast<const char*>(r.data), r.length);
}

bool startsWith(const XmlReader& r, const char* text) {
  return view(r).compare(r.pos, std::strlen(text), text) == 0;
}

bool nameIs(const XmlReader& r, std::size_t start, std::size_t length, const char* name) {
  return view(r).substr(start, length) == name;
}

bool skipBlanks(XmlReader& r) {
  std::size_t from = r.pos;
  while (r.pos < r.length && isDatBlank(r.data[r.pos])) ++r.pos;
  return r.pos > from;
}

// Moves past the next `terminator` at or after `from`; fails at `start`.
bool skipPast(XmlReader& r, std::size_t from, const char* terminator, std::size_t start,
              const char* message) {
  std::size_t end = view(r).find(terminator, from);
  if (end == std::string_view::npos) return fail(r, start, message);
  r.pos = end + std::strlen(terminator);
  return true;
}

// Moves past a quoted text in a declaration (the quote is at r.pos).
bool skipQuoted(XmlReader& r, const char* message) {
  std::size_t end = view(r).find(static_cast<char>(r.data[r.pos]), r.pos + 1);
  if (end == std::string_view::npos) return fail(r, r.pos, message);
  r.pos = end + 1;
  return true;
}

bool isNameByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == ':' || c == '-' || c == '.' || c >= 0x80;
}

// Reads an element or attribute name at r.pos; its length, 0 when none.
std::size_t readName(XmlReader& r) {
  std::size_t start = r.pos;
  if (start >= r.length) return 0;
  unsigned char first = r.data[start];
  if (!isNameByte(first) || (first >= '0' && first <= '9') || first == '-' || first == '.') return 0;
  while (r.pos < r.length && isNameByte(r.data[r.pos])) ++r.pos;
  return r.pos - start;
}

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
bool readCharacterReference(XmlReader& r, std::size_t amp, std::string* out) {
  bool hex = r.pos < r.length && r.data[r.pos] == 'x';
  if (hex) ++r.pos;
  std::uint32_t code = 0;
  std::size_t digits = 0;
  for (; r.pos < r.length; ++r.pos, ++digits) {
    int d = datDigitValue(r.data[r.pos], hex);
    if (d < 0) break;
    code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
    if (code > 0x10FFFF) code = 0x110000;  // stays out of range without overflowing
  }
  if (digits == 0 || r.pos >= r.length || r.data[r.pos] != ';') {
    return fail(r, amp, "malformed character reference");
  }
  ++r.pos;
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return fail(r, amp, "character reference out of range");
  }
  if (out != nullptr) appendUtf8(out, code);
  return true;
}

// One of the five named entities, with r.pos behind the "&".
bool readNamedEntity(XmlReader& r, std::size_t amp, std::string* out) {
  static const std::pair<const char*, char> entities[] = {
      {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
  std::size_t start = r.pos;
  std::size_t length = readName(r);
  if (length == 0 || r.pos >= r.length || r.data[r.pos] != ';') {
    return fail(r, amp, "malformed entity reference");
  }
  ++r.pos;
  for (const auto& [name, value] : entities) {
    if (nameIs(r, start, length, name)) {
      if (out != nullptr) out->push_back(value);
      return true;
    }
  }
  return fail(r, amp, "undefined entity");
}

bool readReference(XmlReader& r, std::string* out) {
  std::size_t amp = r.pos++;
  if (r.pos < r.length && r.data[r.pos] == '#') {
    ++r.pos;
    return readCharacterReference(r, amp, out);
  }
  return readNamedEntity(r, amp, out);
}

// End of the bytes from r.pos on that are copied as they are.
std::size_t plainRunEnd(const XmlReader& r, unsigned char stop) {
  std::size_t end = r.pos;
  while (end < r.length) {
    unsigned char c = r.data[end];
    if (c < 32 || c == stop || c == '<' || c == '&') break;
    ++end;
  }
  return end;
}

// Character data up to `stop` (not consumed) or the end: references
// replaced, CR LF and lone CR made LF; in attribute values every line break
// and tab becomes a blank, as XML has it. Stops early at "<" in a value.
bool decodeRun(XmlReader& r, std::string* out, unsigned char stop, bool attribute) {
  while (r.pos < r.length) {
    std::size_t plain = plainRunEnd(r, stop);
    if (out != nullptr) out->append(reinterpret_cast<const char*>(r.data + r.pos), plain - r.pos);
    r.pos = plain;
    if (r.pos >= r.length) break;
    unsigned char c = r.data[r.pos];
    if (c == stop || (attribute && c == '<')) return true;
    if (c == '&') {
      if (!readReference(r, out)) return false;
      continue;
    }
    if (isDatControl(c)) return fail(r, r.pos, "control character in the file");
    ++r.pos;
    if (c == '\r') {
      if (r.pos < r.length && r.data[r.pos] == '\n') ++r.pos;
      c = '\n';
    }
    if (attribute && (c == '\n' || c == '\t')) c = ' ';
    if (out != nullptr) out->push_back(static_cast<char>(c));
  }
  return true;
}

// Raw text of a CDATA section, line ends made LF as in other text.
bool appendRaw(XmlReader& r, std::size_t from, std::size_t to, std::string* out) {
  for (std::size_t i = from; i < to; ++i) {
    unsigned char c = r.data[i];
    if (isDatControl(c)) return fail(r, i, "control character in the file");
    if (c == '\r' && i + 1 < to && r.data[i + 1] == '\n') continue;
    if (out != nullptr) out->push_back(c == '\r' ? '\n' : static_cast<char>(c));
  }
  return true;
}

std::string* textTarget(XmlReader& r) {
  return !r.open.empty() && r.open.back().kind == Kind::headerField ? r.field : nullptr;
}

bool readText(XmlReader& r) {
  if (!r.open.empty()) return decodeRun(r, textTarget(r), '<', false);
  skipBlanks(r);
  if (r.pos >= r.length || r.data[r.pos] == '<') return true;
  if (isDatControl(r.data[r.pos])) return fail(r, r.pos, "control character in the file");
  return fail(r, r.pos, "text outside the root element");
}

bool readCdata(XmlReader& r) {
  std::size_t start = r.pos;
  if (r.open.empty()) return fail(r, start, "CDATA outside the root element");
  std::size_t from = start + std::strlen("<![CDATA[");
  std::size_t end = view(r).find("]]>", from);
  if (end == std::string_view::npos) return fail(r, start, "unterminated CDATA section");
  r.pos = end + 3;
  return appendRaw(r, from, end, textTarget(r));
}

// An <!ELEMENT>, <!ATTLIST> or <!NOTATION> declaration; quoted defaults may
// hold ">".
bool skipDeclaration(XmlReader& r) {
  std::size_t start = r.pos;
  r.pos += 2;
  while (r.pos < r.length) {
    unsigned char c = r.data[r.pos];
    if (c == '>') {
      ++r.pos;
      return true;
    }
    if (c == '"' || c == '\'') {
      if (!skipQuoted(r, "unterminated declaration")) return false;
    } else {
      ++r.pos;
    }
  }
  return fail(r, start, "unterminated declaration");
}

bool readSubsetItem(XmlReader& r) {
  if (startsWith(r, "<!--")) return skipPast(r, r.pos + 4, "-->", r.pos, "unterminated comment");
  if (startsWith(r, "<?")) {
    return skipPast(r, r.pos + 2, "?>", r.pos, "unterminated processing instruction");
  }
  if (startsWith(r, "<!ENTITY")) return fail(r, r.pos, "entity definitions are not supported");
  if (startsWith(r, "<!ELEMENT") || startsWith(r, "<!ATTLIST") || startsWith(r, "<!NOTATION")) {
    return skipDeclaration(r);
  }
  if (r.data[r.pos] == '%') return fail(r, r.pos, "parameter entities are not supported");
  return fail(r, r.pos, "unsupported declaration in DOCTYPE");
}

// The internal subset, with r.pos behind its "[".
bool readInternalSubset(XmlReader& r, std::size_t doctype) {
  for (;;) {
    skipBlanks(r);
    if (r.pos >= r.length) return fail(r, doctype, "unterminated DOCTYPE");
    if (r.data[r.pos] == ']') {
      ++r.pos;
      return true;
    }
    if (!readSubsetItem(r)) return false;
  }
}

bool readDoctype(XmlReader& r) {
  std::size_t start = r.pos;
  if (r.rootSeen) return fail(r, start, "DOCTYPE after the root element");
  if (r.doctypeSeen) return fail(r, start, "more than one DOCTYPE");
  r.doctypeSeen = true;
  r.pos += std::strlen("<!DOCTYPE");
  if (!skipBlanks(r)) return fail(r, start, "malformed DOCTYPE");
  while (r.pos < r.length) {
    unsigned char c = r.data[r.pos];
    bool ok = true;
    if (c == '>') {
      ++r.pos;
      return true;
    }
    if (c == '"' || c == '\'') {
      ok = skipQuoted(r, "unterminated DOCTYPE");
    } else if (c == '[') {
      ++r.pos;
      ok = readInternalSubset(r, start);
    } else {
      ++r.pos;
    }
    if (!ok) return false;
  }
  return fail(r, start, "unterminated DOCTYPE");
}

Kind classify(const XmlReader& r, std::size_t start, std::size_t length) {
  if (r.open.empty()) return Kind::root;
  Kind parent = r.open.back().kind;
  if (parent == Kind::root && nameIs(r, start, length, "header")) return Kind::header;
  if (parent == Kind::root && (nameIs(r, start, length, "game") || nameIs(r, start, length, "machine"))) {
    return Kind::game;
  }
  if (parent == Kind::game && nameIs(r, start, length, "rom")) return Kind::rom;
  if (parent == Kind::header && (nameIs(r, start, length, "name") ||
                                 nameIs(r, start, length, "description") ||
                                 nameIs(r, start, length, "version"))) {
    return Kind::headerField;
  }
  return Kind::other;
}

std::string* headerField(XmlReader& r, std::size_t start, std::size_t length) {
  if (nameIs(r, start, length, "name")) return &r.dat->name;
  if (nameIs(r, start, length, "description")) return &r.dat->description;
  return &r.dat->version;
}

// Where an attribute's value goes, or null when the reader does not keep it.
std::string* attributeTarget(XmlReader& r, Kind kind, std::size_t start, std::size_t length,
                             bool** seen) {
  TagAttributes& a = r.attributes;
  if ((kind == Kind::game || kind == Kind::rom) && nameIs(r, start, length, "name")) {
    *seen = &a.hasName;
    return &a.name;
  }
  if (kind != Kind::rom) return nullptr;
  if (nameIs(r, start, length, "size")) {
    *seen = &a.hasSize;
    a.sizeAt = start;
    return &a.size;
  }
  if (nameIs(r, start, length, "crc")) {
    *seen = &a.hasCrc;
    a.crcAt = start;
    return &a.crc;
  }
  return nullptr;
}

// A quoted value with r.pos on its quote.
bool readAttributeValue(XmlReader& r, std::string* target) {
  std::size_t quote = r.pos;
  unsigned char q = r.data[r.pos++];
  if (!decodeRun(r, target, q, true)) return false;
  if (r.pos >= r.length) return fail(r, quote, "unterminated attribute value");
  if (r.data[r.pos] == '<') {
    // A value that ran over a line end into the next tags lost its quote.
    std::string_view value = view(r).substr(quote, r.pos - quote);
    if (value.find_first_of("\r\n") != std::string_view::npos) {
      return fail(r, quote, "unterminated attribute value");
    }
    return fail(r, r.pos, "'<' in attribute value");
  }
  ++r.pos;
  return true;
}

bool readAttribute(XmlReader& r, Kind kind) {
  std::size_t start = r.pos;
  std::size_t length = readName(r);
  if (length == 0) return fail(r, start, "malformed attribute");
  skipBlanks(r);
  if (r.pos >= r.length || r.data[r.pos] != '=') return fail(r, start, "attribute without a value");
  ++r.pos;
  skipBlanks(r);
  if (r.pos >= r.length || (r.data[r.pos] != '"' && r.data[r.pos] != '\'')) {
    return fail(r, start, "attribute value is not quoted");
  }
  bool* seen = nullptr;
  std::string* target = attributeTarget(r, kind, start, length, &seen);
  if (target != nullptr) {
    if (*seen) return fail(r, start, "attribute given twice");
    *seen = true;
    target->clear();
  }
  return readAttributeValue(r, target);
}

// Reads the attributes up to ">" or "/>"; *empty tells which.
bool readAttributes(XmlReader& r, std::size_t tag, Kind kind, bool* empty) {
  for (;;) {
    bool blank = skipBlanks(r);
    if (r.pos >= r.length) return fail(r, tag, "unterminated tag");
    if (r.data[r.pos] == '>' || startsWith(r, "/>")) {
      *empty = r.data[r.pos] == '/';
      r.pos += *empty ? 2 : 1;
      return true;
    }
    if (!blank) return fail(r, r.pos, "malformed tag");
    if (!readAttribute(r, kind)) return false;
  }
}

bool addRom(XmlReader& r, std::size_t tag) {
  TagAttributes& a = r.attributes;
  DatEntry entry;
  const char* wrong = a.hasSize ? parseDatSize(reinterpret_cast<const unsigned char*>(a.size.data()),
                                               a.size.size(), &entry.size)
                                : nullptr;
  if (wrong != nullptr) return fail(r, a.sizeAt, wrong);
  wrong = a.hasCrc ? parseDatCrc(reinterpret_cast<const unsigned char*>(a.crc.data()), a.crc.size(),
                                 &entry.crc)
                   : nullptr;
  if (wrong != nullptr) return fail(r, a.crcAt, wrong);
  if (!a.hasSize || !a.hasCrc) return true;
  if (!a.hasName) return fail(r, tag, "rom without a name");
  if (r.gameIndex == noGame) {
    r.gameIndex = r.dat->games.size();
    r.dat->games.push_back(r.gameName);
  }
  entry.game = r.gameIndex;
  entry.rom = a.name;  // a copy of exact size; the scratch text keeps its room
  r.dat->entries.push_back(std::move(entry));
  return true;
}

bool startElement(XmlReader& r, std::size_t tag, Kind kind, std::size_t nameStart,
                  std::size_t nameLength) {
  switch (kind) {
    case Kind::root:
      r.rootSeen = true;
      return true;
    case Kind::game:
      if (!r.attributes.hasName) return fail(r, tag, "game without a name");
      r.gameName.swap(r.attributes.name);
      r.gameIndex = noGame;
      return true;
    case Kind::rom:
      return addRom(r, tag);
    case Kind::headerField:
      r.field = headerField(r, nameStart, nameLength);
      r.field->clear();
      return true;
    default:
      return true;
  }
}

bool readStartTag(XmlReader& r) {
  std::size_t tag = r.pos++;
  std::size_t nameStart = r.pos;
  std::size_t nameLength = readName(r);
  if (nameLength == 0) return fail(r, tag, "malformed tag");
  if (r.open.empty() && r.rootSeen) return fail(r, tag, "more than one root element");
  if (r.open.size() >= datMaxDepth) return fail(r, tag, "elements nested too deeply");
  Kind kind = classify(r, nameStart, nameLength);
  r.attributes.hasName = r.attributes.hasSize = r.attributes.hasCrc = false;
  bool empty = false;
  if (!readAttributes(r, tag, kind, &empty)) return false;
  if (!startElement(r, tag, kind, nameStart, nameLength)) return false;
  if (!empty) r.open.push_back({tag, nameStart, nameLength, kind});
  return true;
}

void trimBlanks(std::string* text) {
  std::size_t end = text->size();
  while (end > 0 && isDatBlank(static_cast<unsigned char>((*text)[end - 1]))) --end;
  std::size_t start = 0;
  while (start < end && isDatBlank(static_cast<unsigned char>((*text)[start]))) ++start;
  *text = text->substr(start, end - start);
}

void closeElement(XmlReader& r) {
  Kind kind = r.open.back().kind;
  if (kind == Kind::headerField) {
    trimBlanks(r.field);
    r.field = nullptr;
  } else if (kind == Kind::game) {
    r.gameName.clear();
    r.gameIndex = noGame;
  }
  r.open.pop_back();
}

bool readEndTag(XmlReader& r) {
  std::size_t tag = r.pos;
  r.pos += 2;
  std::size_t nameStart = r.pos;
  std::size_t nameLength = readName(r);
  skipBlanks(r);
  if (r.pos >= r.length) return fail(r, tag, "unterminated tag");
  if (nameLength == 0 || r.data[r.pos] != '>') return fail(r, tag, "malformed end tag");
  ++r.pos;
  if (r.open.empty()) return fail(r, tag, "end tag without a start tag");
  const OpenElement& top = r.open.back();
  if (view(r).substr(nameStart, nameLength) != view(r).substr(top.nameStart, top.nameLength)) {
    return fail(r, tag, "end tag does not match the open element");
  }
  closeElement(r);
  return true;
}

bool readDeclaration(XmlReader& r) {
  if (startsWith(r, "<!--")) return skipPast(r, r.pos + 4, "-->", r.pos, "unterminated comment");
  if (startsWith(r, "<![CDATA[")) return readCdata(r);
  if (startsWith(r, "<!DOCTYPE")) return readDoctype(r);
  return fail(r, r.pos, "unsupported markup declaration");
}

bool readMarkup(XmlReader& r) {
  unsigned char next = r.pos + 1 < r.length ? r.data[r.pos + 1] : 0;
  if (next == '?') return skipPast(r, r.pos + 2, "?>", r.pos, "unterminated processing instruction");
  if (next == '!') return readDeclaration(r);
  if (next == '/') return readEndTag(r);
  return readStartTag(r);
}

bool readDocument(XmlReader& r) {
  r.pos = datByteOrderMarkLength(r.data, r.length);
  while (r.pos < r.length) {
    bool ok = r.data[r.pos] == '<' ? readMarkup(r) : readText(r);
    if (!ok) return false;
  }
  if (!r.open.empty()) return fail(r, r.open.back().tag, "element is not closed");
  if (!r.rootSeen) return fail(r, r.length, "no root element");
  return true;
}

}  // namespace

bool readXmlDat(const unsigned char* data, std::size_t length, DatFile* dat, DatError* error) {
  *dat = DatFile();
  XmlReader reader;
  reader.data = data;
  reader.length = length;
  reader.dat = dat;
  reader.error = error;
  if (readDocument(reader)) return true;
  *dat = DatFile();
  return false;
}
