// A gzip file's content, unpacked from its bytes as zlib's own gzip reading
// would deliver it: members one after the other, trailing bytes that are no
// gzip member ignored, a stream cut short delivering what it holds, and a
// damaged stream or a failed check delivering nothing.
#pragma once

#include <cstddef>

#include "core/byte_source.h"

/// Unpacks up to `room` bytes into dest and returns how many came out; -1
/// when the stream is damaged (bad data, a CRC or length that does not
/// match) before `room` bytes came out. *whole (when given) tells whether
/// the file is exactly one member that filled `room`, its trailer agreeing,
/// and ended at the file's last byte: only then does dest hold all of it.
long inflateGzip(const ByteSource& bytes, unsigned char* dest, std::size_t room, bool* whole = nullptr);
