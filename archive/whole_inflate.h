// Inflating a stream held whole in memory in one call, with libdeflate,
// where the size it unpacks to is known beforehand: a ZIP member (its size
// from the directory) or a gzip file of one member (from its trailer).
//
// Both refuse rather than guess: whatever libdeflate does not take whole
// (damaged data, a stream that ends short of the size or runs past it, no
// memory) is the caller's to inflate with zlib, piece by piece, whose
// verdict on a damaged stream is the one the program reports.
#pragma once

#include <cstddef>

/// Inflates the raw deflate stream in the `inSize` bytes at `in` into the
/// `outSize` bytes at `out` (at least 1), which it must fill exactly. True
/// when it did: *used is then the count of input bytes the stream took, up
/// to and including the byte that holds its last bit. False otherwise; the
/// output's bytes are then undefined.
bool inflateRawWhole(const unsigned char* in, std::size_t inSize, unsigned char* out, std::size_t outSize,
                     std::size_t* used);

/// Inflates the gzip member at the start of the `inSize` bytes at `in` into
/// the `outSize` bytes at `out` (at least 1): true when it fills them
/// exactly and its trailer's CRC-32 and size agree with them. Bytes behind
/// the member are not looked at; *used (when given) is then the count of
/// input bytes the member took, its trailer included. The header's own CRC
/// (FHCRC) is passed over, not checked.
bool inflateGzipMemberWhole(const unsigned char* in, std::size_t inSize, unsigned char* out, std::size_t outSize,
                            std::size_t* used = nullptr);
