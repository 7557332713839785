// Telling whether archive bytes already are the TorrentZip archive of one
// named member, so that a tidy run can leave such a file alone. The bytes
// are untrusted: every read stays within the length given.
#pragma once

#include <cstddef>

/// Whether the `length` bytes at `archive` are a TorrentZip archive of
/// exactly one member named by the `nameLength` bytes at `name` (compared
/// byte for byte): every record and field as writeTorrentZip writes them
/// around the compressed bytes, nothing before, between or behind the
/// records, the local and the central header agreeing, and the comment
/// naming, in upper-case hexadecimal, the CRC-32 of the central directory
/// the archive holds. A comment alone does not make a TorrentZip archive.
/// The compressed bytes are not inflated: the member's own CRC and the
/// deflate stream are left to the reading that takes the member.
bool isTorrentZipOf(const unsigned char* archive, std::size_t length, const unsigned char* name,
                    std::size_t nameLength);
