// Reads the info configuration file line by line into a fixed buffer. A line
// comes in pieces of at most configPieceLength characters, line end
// included; the rest of a longer line is the next piece.
#pragma once

#include <cstddef>
#include <cstdio>

/// The most characters one piece of a line holds, its line end included.
constexpr std::size_t configPieceLength = 254;
/// The buffer for one piece and its terminator.
constexpr std::size_t configLineSize = configPieceLength + 1;

/// Reads the next piece of a line into line (configLineSize bytes) as fgets
/// does, its line end kept, then makes it plain text: a piece holding a NUL
/// byte ends there and the rest of its line is dropped, and CR LF becomes
/// LF, so a CRLF file reads the same on every system. False at the end of
/// the file or on a read error.
bool readConfigLine(std::FILE* file, char* line);
