// Ring-window operations of the RAR 2.0 decompressor.
#pragma once

#include <cstdint>

#include "archive/rar20_decoder.h"

// No match is longer than 260 bytes, so copying pending bytes out once the
// write position comes this close to them keeps them from being overwritten.
constexpr std::uint32_t rarFlushMargin = 270;

/// Copies the window bytes from flushPos up to writePos to out (nullptr:
/// passed over), never past its size; flushPos := writePos. False when they
/// did not all fit: the output is full and decoding stops.
bool flushWindow(Rar20Decoder* d, const unsigned char* window, RarOutput* out);

/// Records the match in the history, lowers *remaining by its length and
/// copies it as a byte-by-byte copy would (a distance below the length
/// repeats what was just written).
void copyMatch(Rar20Decoder* d, unsigned char* window, std::uint32_t distance,
               std::uint32_t length, std::int64_t* remaining);
