// The character encoding of a DAT. Everything the reader delivers is
// UTF-8, as the lists, the file names and the fixdat want it; old DATs were
// written in Latin-1 (or its Windows form), and those are turned into UTF-8
// before they are read.
#pragma once

#include <cstddef>
#include <vector>

enum class DatEncoding { utf8, latin1, windows1252 };

/// The encoding a DAT is read in: the one its XML declaration names when
/// that is Latin-1 or Windows-1252; otherwise UTF-8, unless its bytes are
/// not valid UTF-8 (a Latin-1 DAT without a declaration, as the text format
/// always is, or one that declares UTF-8 wrongly), which are read as
/// Latin-1. A UTF-8 byte-order mark means UTF-8.
DatEncoding datEncodingOf(const unsigned char* data, std::size_t length);

/// True when the bytes are UTF-8 as the standard has it: no overlong form,
/// no surrogate, nothing above U+10FFFF, no sequence cut short.
bool isValidUtf8(const unsigned char* data, std::size_t length);

/// The bytes of a single-byte encoding as UTF-8; line ends and every ASCII
/// byte stay as they are.
std::vector<unsigned char> utf8FromSingleByte(const unsigned char* data, std::size_t length, DatEncoding encoding);
