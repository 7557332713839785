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

#include "dat/dat_file.h"
#include "dat/dat_text.h"
#include "dat/dat_xml.h"

enum class DatFormat { xml, text, unknown };

/// The format of a DAT, from its first bytes after a UTF-8 byte-order mark
/// and blanks: "<" starts XML; the word clrmamepro, game, machine or resource
/// (any case) starts the text format.
DatFormat detectDatFormat(const unsigned char* data, std::size_t length);

/// Reads a DAT of either format into *dat, its names in UTF-8 whatever the
/// DAT's encoding (dat_encoding.h). On failure returns false, fills
/// *error and leaves *dat empty; an unknown format fails on its first line.
/// `beside`, when given, lets a large XML DAT be read in two halves at once.
bool readDat(const unsigned char* data, std::size_t length, DatFile* dat, DatError* error,
             WorkBeside* beside = nullptr);
