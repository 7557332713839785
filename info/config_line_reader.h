// Reads the info configuration file line by line into a fixed buffer. A line
// comes in pieces of at most configLineSize - 1 characters, line end
// included; the rest of a longer line is the next piece.
#pragma once

#include <cstddef>
#include <cstdio>

constexpr std::size_t configLineSize = 254;

/// Reads the next piece of a line into line (configLineSize bytes) as fgets
/// does, its line end kept, then makes it plain text: a piece holding a NUL
/// byte ends there and the rest of its line is dropped, and CR LF becomes
/// LF, so a CRLF file reads the same on every system. False at the end of
/// the file or on a read error.
bool readConfigLine(std::FILE* file, char* line);
