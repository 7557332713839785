// Reader for DAT files, the published lists of known images: Logiqx-style
// XML (any root element, `<game>` or `<machine>` children holding `<rom>`
// elements) and the clrmamepro text format (`game ( rom ( ... ) )` blocks).
//
// The reader works on the file's bytes in memory; the caller reads the file
// or unpacks it and names it in its own messages. It keeps the header's name,
// description and version and every rom that has both a size and a CRC, in
// file order, duplicates included. Roms without one of the two (nodump,
// md5-only) are passed over, and so is everything else the formats allow.
//
// It is strict: anything outside what DAT writers produce stops the reading
// with the line and a short text. No entity is ever defined or expanded
// beyond the five named ones and character references. Memory stays
// proportional to the input, the work is linear in it, and nothing recurses
// on the input's nesting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/// Deepest element nesting the XML reader accepts (the root is depth 1).
constexpr std::size_t datMaxDepth = 256;

/// One rom with both a size and a CRC.
struct DatEntry {
  std::size_t game = 0;   // index into DatFile::games
  std::string rom;        // the rom's name, bytes as in the file (UTF-8)
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
};

/// What a DAT file holds. The games list names only games that have at
/// least one entry, once per game element or block (two games of one name
/// appear twice), so a long game name is stored once, not once per rom.
struct DatFile {
  std::string name;         // header fields; empty when absent
  std::string description;
  std::string version;
  std::vector<std::string> games;
  std::vector<DatEntry> entries;  // in file order
};

/// Why reading stopped: the 1-based line and a short lower-case text such as
/// "unterminated attribute value" (a static text, never null).
struct DatError {
  std::size_t line = 0;
  const char* message = "";
};

enum class DatFormat { xml, text, unknown };

/// The format of a DAT, from its first bytes after a UTF-8 byte-order mark
/// and blanks: "<" starts XML; the word clrmamepro, game, machine or resource
/// (any case) starts the text format.
DatFormat detectDatFormat(const unsigned char* data, std::size_t length);

/// Reads a DAT of either format into *dat. On failure returns false, fills
/// *error and leaves *dat empty; an unknown format fails on its first line.
bool readDat(const unsigned char* data, std::size_t length, DatFile* dat, DatError* error);

/// Reads an XML DAT (as readDat, without detection).
bool readXmlDat(const unsigned char* data, std::size_t length, DatFile* dat, DatError* error);

/// Reads a clrmamepro text DAT (as readDat, without detection).
bool readTextDat(const unsigned char* data, std::size_t length, DatFile* dat, DatError* error);
