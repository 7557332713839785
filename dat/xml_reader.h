// The XML DAT reader's state, shared by the element mapping (dat_xml.cpp)
// and the reading in two parts (xml_halves.cpp): one forward pass over the
// bytes from a start position with an explicit stack of open elements.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dat/dat_file.h"
#include "dat/xml_cursor.h"

constexpr std::uint32_t noGame = static_cast<std::uint32_t>(-1);
constexpr std::size_t noTag = static_cast<std::size_t>(-1);

// What an element means to the reader; everything else is Kind::other and
// passed over with all it holds.
enum class Kind : unsigned char { root, header, headerField, game, rom, other };

struct OpenElement {
  std::size_t tag;  // offset of its "<", for messages
  std::size_t nameStart;
  std::size_t nameLength;
  Kind kind;
};

// One attribute the reader keeps from a start tag. Its value is a view of
// the file's bytes when it holds no reference or line break, as nearly all
// do; any other is decoded into `decoded`, which the view then shows.
struct KeptAttribute {
  bool seen = false;
  std::size_t at = 0;  // offset of its name, for messages
  std::string_view value;
  std::string decoded;
};

struct TagAttributes {
  KeptAttribute name, size, crc, sha1, md5, sha256;
};

// Bits of XmlReader::headerFieldsRead.
constexpr unsigned char xmlHeaderName = 1, xmlHeaderDescription = 2, xmlHeaderVersion = 4;

// The cursor and what the pass knows of the DAT so far.
struct XmlReader : XmlCursor {
  DatFile* dat = nullptr;
  std::vector<OpenElement> open;
  bool rootSeen = false;
  bool doctypeSeen = false;
  std::string* field = nullptr;  // the header field whose text is being read
  // The open game's name: a view of the file's bytes, or of gameNameCopy
  // when it had to be decoded (the rom's name is decoded into the same place).
  std::string_view gameName;
  std::string gameNameCopy;
  std::uint32_t gameIndex = noGame;  // its index in dat->games once it has an entry
  TagAttributes attributes;
  unsigned char headerFieldsRead = 0;  // which header fields this pass has read
  // A pass that starts inside the root element does not know its name: it
  // records the root's end tag instead of comparing it.
  bool rootNameUnknown = false;
  std::size_t rootEndTag = noTag;
  std::string_view rootEndName;
};

/// Readies `r` to read the bytes from their start (behind a byte-order mark).
void startXmlReader(XmlReader& r, const unsigned char* data, std::size_t length, DatFile* dat,
                    DatError* error);

/// Reads markup and text while r.pos is before `stop` (an item that starts
/// there is read whole); false on the first error.
bool readXmlItems(XmlReader& r, std::size_t stop);

/// The checks at the end of the bytes: every element closed, a root seen.
bool finishXmlDocument(XmlReader& r);
