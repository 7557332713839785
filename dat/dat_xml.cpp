// The DAT element mapping of XML DATs: which elements are the header, its
// fields, games and roms, and what is kept of their attributes and text.
// One forward pass over the bytes (xml_cursor.h gives the pieces) with an
// explicit stack of open elements (never recursion), so the work is linear
// and the nesting bounded by datMaxDepth whatever the input holds.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dat/dat_common.h"
#include "dat/xml_cursor.h"
#include "dat/xml_reader.h"

namespace {

// Character data is kept only inside the header's name, description or version; a null return
// means the text is checked and then discarded.
std::string* textTarget(XmlReader& r) {
  return !r.open.empty() && r.open.back().kind == Kind::headerField ? r.field : nullptr;
}

bool readText(XmlReader& r) {
  // Inside the root, text is checked and decoded. Outside it only blanks may appear, so any other
  // byte before the root or after its end fails.
  if (!r.open.empty()) {
    // Mostly the blanks between two tags: passed over here, without a call.
    std::string* target = textTarget(r);
    std::size_t plain = xmlPlainRunEnd(r, '<', false);
    // The shortcut applies only when nothing is kept and the plain run reaches a '<'. A run that
    // stops short of '<' goes on to decodeXmlRun, which deals with whatever stopped it.
    if (target == nullptr && plain < r.length && r.data[plain] == '<') {
      r.pos = plain;
      return true;
    }
    return decodeXmlRun(r, target, '<', false);
  }
  skipXmlBlanks(r);
  if (r.pos >= r.length || r.data[r.pos] == '<') return true;
  if (isDatControl(r.data[r.pos])) return xmlFail(r, r.pos, "control character in the file");
  return xmlFail(r, r.pos, "text outside the root element");
}

bool readCdata(XmlReader& r) {
  std::size_t start = r.pos;
  // CDATA is allowed only inside an element, and its bytes are appended without any decoding.
  if (r.open.empty()) return xmlFail(r, start, "CDATA outside the root element");
  std::size_t from = start + std::strlen("<![CDATA[");
  std::size_t end = xmlView(r).find("]]>", from);
  if (end == std::string_view::npos) return xmlFail(r, start, "unterminated CDATA section");
  // The 3 is the length of "]]>"; the appended content runs from just after "<![CDATA[" up to the
  // terminator.
  r.pos = end + 3;
  return appendXmlRaw(r, from, end, textTarget(r));
}

// The kind depends only on the parent's kind and the tag name. A header, game or machine counts
// only directly under the root, a rom only directly under a game, and a header field only under
// the header. Anything else, such as a rom nested deeper, is Kind::other and ignored.
Kind classify(const XmlReader& r, std::size_t start, std::size_t length) {
  if (r.open.empty()) return Kind::root;
  Kind parent = r.open.back().kind;
  if (parent == Kind::root && xmlNameIs(r, start, length, "header")) return Kind::header;
  if (parent == Kind::root && (xmlNameIs(r, start, length, "game") || xmlNameIs(r, start, length, "machine"))) {
    return Kind::game;
  }
  if (parent == Kind::game && xmlNameIs(r, start, length, "rom")) return Kind::rom;
  if (parent == Kind::header && (xmlNameIs(r, start, length, "name") ||
                                 xmlNameIs(r, start, length, "description") ||
                                 xmlNameIs(r, start, length, "version"))) {
    return Kind::headerField;
  }
  return Kind::other;
}

// This is called only for Kind::headerField, so a name that is neither name nor description can
// only be version. Each call records the field in headerFieldsRead.
std::string* headerField(XmlReader& r, std::size_t start, std::size_t length) {
  if (xmlNameIs(r, start, length, "name")) {
    r.headerFieldsRead |= xmlHeaderName;
    return &r.dat->name;
  }
  if (xmlNameIs(r, start, length, "description")) {
    r.headerFieldsRead |= xmlHeaderDescription;
    return &r.dat->description;
  }
  r.headerFieldsRead |= xmlHeaderVersion;
  return &r.dat->version;
}

// The kept attribute this one is, or null when the reader does not keep it.
KeptAttribute* keptAttribute(XmlReader& r, Kind kind, std::size_t start, std::size_t length) {
  TagAttributes& a = r.attributes;
  // Only game and rom attributes are kept; on every other element, attributes are read for their
  // syntax and dropped.
  if ((kind == Kind::game || kind == Kind::rom) && xmlNameIs(r, start, length, "name")) return &a.name;
  if (kind != Kind::rom) return nullptr;
  if (xmlNameIs(r, start, length, "size")) return &a.size;
  if (xmlNameIs(r, start, length, "crc")) return &a.crc;
  if (xmlNameIs(r, start, length, "sha1")) return &a.sha1;
  if (xmlNameIs(r, start, length, "md5")) return &a.md5;
  if (xmlNameIs(r, start, length, "sha256")) return &a.sha256;
  return nullptr;
}

// A quoted value with r.pos on its quote; kept in *kept unless that is null.
bool readAttributeValue(XmlReader& r, KeptAttribute* kept) {
  std::size_t quote = r.pos;
  unsigned char q = r.data[r.pos++];
  std::size_t plain = xmlPlainRunEnd(r, q, true);
  // When the plain run reaches the closing quote, the kept value is a view into the input and
  // nothing is decoded or copied.
  if (plain < r.length && r.data[plain] == q) {
    if (kept != nullptr) kept->value = xmlView(r).substr(quote + 1, plain - quote - 1);
    r.pos = plain + 1;
    return true;
  }
  std::string* target = kept != nullptr ? &kept->decoded : nullptr;
  // The slot is cleared first because the same KeptAttribute serves every tag.
  if (target != nullptr) target->clear();
  if (!decodeXmlRun(r, target, q, true)) return false;
  // Reaching the end of the input inside a value is reported at the opening quote.
  if (r.pos >= r.length) return xmlFail(r, quote, "unterminated attribute value");
  if (r.data[r.pos] == '<') {
    // A value that ran over a line end into the next tags lost its quote.
    std::string_view value = xmlView(r).substr(quote, r.pos - quote);
    if (value.find_first_of("\r\n") != std::string_view::npos) {
      return xmlFail(r, quote, "unterminated attribute value");
    }
    return xmlFail(r, r.pos, "'<' in attribute value");
  }
  ++r.pos;
  // After decoding, the value views kept->decoded, which stays valid only until a later tag reuses
  // that slot.
  if (kept != nullptr) kept->value = kept->decoded;
  return true;
}

bool readAttribute(XmlReader& r, Kind kind) {
  std::size_t start = r.pos;
  std::size_t length = readXmlName(r);
  if (length == 0) return xmlFail(r, start, "malformed attribute");
  skipXmlBlanks(r);
  if (r.pos >= r.length || r.data[r.pos] != '=') return xmlFail(r, start, "attribute without a value");
  ++r.pos;
  skipXmlBlanks(r);
  if (r.pos >= r.length || (r.data[r.pos] != '"' && r.data[r.pos] != '\'')) {
    return xmlFail(r, start, "attribute value is not quoted");
  }
  KeptAttribute* kept = keptAttribute(r, kind, start, length);
  if (kept != nullptr) {
    // A repeated kept attribute fails, but repeats of attributes the reader ignores pass. The
    // stored offset lets later size and crc messages point at the attribute.
    if (kept->seen) return xmlFail(r, start, "attribute given twice");
    kept->seen = true;
    kept->at = start;
  }
  return readAttributeValue(r, kept);
}

// Reads the attributes up to ">" or "/>"; *empty tells which.
bool readAttributes(XmlReader& r, std::size_t tag, Kind kind, bool* empty) {
  for (;;) {
    bool blank = skipXmlBlanks(r);
    if (r.pos >= r.length) return xmlFail(r, tag, "unterminated tag");
    if (r.data[r.pos] == '>' || xmlStartsWith(r, "/>")) {
      *empty = r.data[r.pos] == '/';
      // This steps over two bytes for "/>" and one for ">".
      r.pos += *empty ? 2 : 1;
      return true;
    }
    // Attributes must be separated from the tag name and from each other by a blank, so
    // name="a"size="1" fails at the 's'.
    if (!blank) return xmlFail(r, r.pos, "malformed tag");
    if (!readAttribute(r, kind)) return false;
  }
}

const unsigned char* bytesOf(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

bool addRom(XmlReader& r, std::size_t tag) {
  TagAttributes& a = r.attributes;
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
  // Size and CRC are parsed before checking that both are present, so a malformed size fails even
  // on a rom without a CRC that would otherwise be passed over.
  const char* wrong = a.size.seen ? parseDatSize(bytesOf(a.size.value), a.size.value.size(), &size) : nullptr;
  if (wrong != nullptr) return xmlFail(r, a.size.at, wrong);
  wrong = a.crc.seen ? parseDatCrc(bytesOf(a.crc.value), a.crc.value.size(), &crc) : nullptr;
  if (wrong != nullptr) return xmlFail(r, a.crc.at, wrong);
  // A rom lacking a size or a CRC, such as a nodump, adds nothing, and a name is required only
  // once both are present.
  if (!a.size.seen || !a.crc.seen) return true;
  if (!a.name.seen) return xmlFail(r, tag, "rom without a name");
  // The game is added on its first kept rom, so a game with none never enters the game list; its
  // later roms reuse the index.
  if (r.gameIndex == noGame) r.gameIndex = addDatGame(r.dat, r.gameName);
  // Filled in place, field by field: an entry put together on the stack
  // and then copied whole stalls on its parts' stores, once per rom.
  DatEntry& entry = r.dat->entries.emplace_back();
  entry.size = size;
  entry.crc = crc;
  entry.game = r.gameIndex;
  r.dat->romNames.push_back(a.name.value);
  // A hash that is not the right number of hex digits is taken as not
  // given: the CRC and size still identify the rom, as before hashes
  // were read.
  RomHashes hashes;
  // Each hash is taken on its own, so one of the wrong length does not stop the others, as with a
  // short SHA-1 beside a good SHA-256.
  if (a.sha1.seen) takeHexHash(&hashes, hashSha1, bytesOf(a.sha1.value), a.sha1.value.size());
  if (a.md5.seen) takeHexHash(&hashes, hashMd5, bytesOf(a.md5.value), a.md5.value.size());
  if (a.sha256.seen) takeHexHash(&hashes, hashSha256, bytesOf(a.sha256.value), a.sha256.value.size());
  // This is called for every kept entry, even one with no hashes, so the test of three roms sees
  // kinds "3 0 4" with a 0 for the middle one.
  noteDatHashes(r.dat, hashes);
  return true;
}

bool startElement(XmlReader& r, std::size_t tag, Kind kind, std::size_t nameStart,
                  std::size_t nameLength) {
  switch (kind) {
    case Kind::root:
      r.rootSeen = true;
      return true;
    case Kind::game:
      // A game's name must be an attribute of its start tag, since the roms read after it are
      // attached to it.
      if (!r.attributes.name.seen) return xmlFail(r, tag, "game without a name");
      r.gameName = r.attributes.name.value;
      // A decoded name views the shared decoded buffer that the next tag overwrites, so it is
      // copied into gameNameCopy; a plain name stays a view of the input.
      if (r.gameName.data() == r.attributes.name.decoded.data()) {
        r.gameNameCopy = r.attributes.name.decoded;
        r.gameName = r.gameNameCopy;
      }
      r.gameIndex = noGame;
      return true;
    case Kind::rom:
      return addRom(r, tag);
    case Kind::headerField:
      // The field is cleared at its start, so a repeated header field keeps only the text of the
      // last one.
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
  std::size_t nameLength = readXmlName(r);
  if (nameLength == 0) return xmlFail(r, tag, "malformed tag");
  // Once the root has closed, any new top-level start tag would be a second root.
  if (r.open.empty() && r.rootSeen) return xmlFail(r, tag, "more than one root element");
  // Depth is checked before the push, so the open stack never exceeds datMaxDepth entries.
  if (r.open.size() >= datMaxDepth) return xmlFail(r, tag, "elements nested too deeply");
  Kind kind = classify(r, nameStart, nameLength);
  // The attribute slots are shared by all tags, so their seen flags are reset before each tag's
  // attributes are read.
  r.attributes.name.seen = r.attributes.size.seen = r.attributes.crc.seen = false;
  r.attributes.sha1.seen = r.attributes.md5.seen = r.attributes.sha256.seen = false;
  bool empty = false;
  if (!readAttributes(r, tag, kind, &empty)) return false;
  if (!startElement(r, tag, kind, nameStart, nameLength)) return false;
  // Only a tag not closed with "/>" is pushed; a self-closed element gets startElement here but
  // never reaches closeElement.
  if (!empty) r.open.push_back({tag, nameStart, nameLength, kind});
  return true;
}

// Blanks are trimmed at both ends only; blanks inside, such as between a CDATA section and an
// entity, are kept.
void trimBlanks(std::string* text) {
  std::size_t end = text->size();
  while (end > 0 && isDatBlank(static_cast<unsigned char>((*text)[end - 1]))) --end;
  std::size_t start = 0;
  while (start < end && isDatBlank(static_cast<unsigned char>((*text)[start]))) ++start;
  *text = text->substr(start, end - start);
}

void closeElement(XmlReader& r) {
  Kind kind = r.open.back().kind;
  // A header field is trimmed when it closes, which drops the line breaks and indentation around
  // its text.
  if (kind == Kind::headerField) {
    trimBlanks(r.field);
    r.field = nullptr;
  } else if (kind == Kind::game) {
    // The name view goes with the game, since it may point into gameNameCopy, which the next game
    // overwrites.
    r.gameName = std::string_view();
    r.gameIndex = noGame;
  }
  r.open.pop_back();
}

bool readEndTag(XmlReader& r) {
  std::size_t tag = r.pos;
  r.pos += 2;
  std::size_t nameStart = r.pos;
  std::size_t nameLength = readXmlName(r);
  skipXmlBlanks(r);
  if (r.pos >= r.length) return xmlFail(r, tag, "unterminated tag");
  // Only blanks may follow the name before the '>', because an end tag carries no attributes.
  if (nameLength == 0 || r.data[r.pos] != '>') return xmlFail(r, tag, "malformed end tag");
  ++r.pos;
  if (r.open.empty()) return xmlFail(r, tag, "end tag without a start tag");
  const OpenElement& top = r.open.back();
  if (r.open.size() == 1 && r.rootNameUnknown) {
    // A part read on its own does not know the root's name: the whole
    // reading compares the two.
    r.rootEndTag = tag;
    r.rootEndName = xmlView(r).substr(nameStart, nameLength);
  } else if (xmlView(r).substr(nameStart, nameLength) != xmlView(r).substr(top.nameStart, top.nameLength)) {
    return xmlFail(r, tag, "end tag does not match the open element");
  }
  closeElement(r);
  return true;
}

bool readDoctype(XmlReader& r) {
  std::size_t start = r.pos;
  // A DOCTYPE is allowed once, and only before the root element; skipXmlDoctype passes over its
  // contents.
  if (r.rootSeen) return xmlFail(r, start, "DOCTYPE after the root element");
  if (r.doctypeSeen) return xmlFail(r, start, "more than one DOCTYPE");
  r.doctypeSeen = true;
  return skipXmlDoctype(r);
}

bool readDeclaration(XmlReader& r) {
  // Comments are skipped wherever they appear; a missing terminator fails at the comment's '<'.
  if (xmlStartsWith(r, "<!--")) return skipXmlPast(r, r.pos + 4, "-->", r.pos, "unterminated comment");
  if (xmlStartsWith(r, "<![CDATA[")) return readCdata(r);
  if (xmlStartsWith(r, "<!DOCTYPE")) return readDoctype(r);
  return xmlFail(r, r.pos, "unsupported markup declaration");
}

bool readMarkup(XmlReader& r) {
  // A '<' as the last byte falls through to readStartTag, where its empty name fails as a
  // malformed tag.
  unsigned char next = r.pos + 1 < r.length ? r.data[r.pos + 1] : 0;
  if (next == '?') return skipXmlPast(r, r.pos + 2, "?>", r.pos, "unterminated processing instruction");
  if (next == '!') return readDeclaration(r);
  if (next == '/') return readEndTag(r);
  return readStartTag(r);
}

}  // namespace

void startXmlReader(XmlReader& r, const unsigned char* data, std::size_t length, DatFile* dat,
                    DatError* error) {
  r.data = data;
  r.length = length;
  r.dat = dat;
  r.error = error;
  // Only these fields are set here: the open stack, the attribute slots and the flags keep
  // whatever they already hold.
  r.pos = datByteOrderMarkLength(data, length);
}

// Items are read until r.pos reaches stop, so a caller can read part of the buffer and continue
// later. An item that starts before stop is still read to its end, even past stop.
bool readXmlItems(XmlReader& r, std::size_t stop) {
  while (r.pos < stop) {
    bool ok = r.data[r.pos] == '<' ? readMarkup(r) : readText(r);
    if (!ok) return false;
  }
  return true;
}

bool finishXmlDocument(XmlReader& r) {
  // An unclosed element is reported at its own start tag, naming the line where it began.
  if (!r.open.empty()) return xmlFail(r, r.open.back().tag, "element is not closed");
  // A missing root is reported at the end of the input.
  if (!r.rootSeen) return xmlFail(r, r.length, "no root element");
  return true;
}
