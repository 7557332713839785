// Writing a TorrentZip archive of one member into memory: the canonical ZIP
// whose every free choice is fixed (deflate by zlib at level 9, fixed
// time, flags and attributes, the member alone, the comment naming the
// central directory's CRC-32), so that the same member always gives the
// same bytes. The caller writes the bytes to a file, reads the member back
// to check it and puts the file in place.
//
// Zip64 is never written: a member so large that it would need it is
// refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/// How writeTorrentZip ended.
enum class TorrentZipStatus {
  Ok,
  BadName,        ///< the name is empty or longer than 65535 bytes
  TooLarge,       ///< the member is larger than torrentZipLargestMember
  NoMemory,       ///< no room for the archive or for zlib's state
  DeflateFailed,  ///< zlib refused the stream
};

/// The largest member written: 3.75 GiB, far enough below 4 GiB that
/// neither its sizes nor the offsets behind it need Zip64, and that zlib's
/// bound on its compressed size (a 32-bit number on Windows) cannot wrap.
constexpr std::uint64_t torrentZipLargestMember = 0xF0000000;

/// Writes the TorrentZip archive that holds `size` bytes of `data` (null
/// allowed when size is 0) under the name given by the `nameLength` bytes
/// at `name` (stored as they are: a UTF-8 name keeps its bytes and the flags
/// stay 2) into *archive, replacing what it held. The member is deflated as
/// one stream, straight into *archive, which is sized by zlib's bound
/// beforehand: its capacity stays at that bound, about the member's size,
/// until the caller lets it go. On failure *archive is empty, and the data
/// is not read when the name or the size is refused.
TorrentZipStatus writeTorrentZip(const unsigned char* name, std::size_t nameLength, const unsigned char* data,
                                 std::size_t size, std::vector<unsigned char>* archive);
