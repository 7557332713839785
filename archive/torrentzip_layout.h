// The records of a TorrentZip archive with one member. Every field but the
// member's name, CRC and sizes is fixed by the format, so the writer
// composes its records here, and the check composes the same records to
// compare with the bytes an archive holds. Numbers are little-endian.
//
// The archive, in order: the local header and the name, the compressed
// bytes, the central directory entry and the name, the end record and the
// comment "TORRENTZIPPED-" with the central directory's CRC-32 in eight
// upper-case hexadecimal digits.
#pragma once

#include <cstddef>
#include <cstdint>

/// Fixed parts of the records, without the name.
constexpr std::size_t torrentZipLocalSize = 30;
constexpr std::size_t torrentZipCentralSize = 46;
constexpr std::size_t torrentZipEndRecordSize = 22;
constexpr std::size_t torrentZipCommentSize = 22;
/// The end record and the comment behind it: the archive's last bytes.
constexpr std::size_t torrentZipTrailerSize = torrentZipEndRecordSize + torrentZipCommentSize;

/// A name's length is a 16-bit field.
constexpr std::size_t torrentZipLongestName = 0xFFFF;

/// Where the central entry holds the member's CRC-32 and its size.
constexpr std::size_t torrentZipCentralCrcAt = 16;
constexpr std::size_t torrentZipCentralSizeAt = 24;

/// The largest value a 32-bit size or offset holds without Zip64, for which
/// 0xFFFFFFFF marks a field stored elsewhere.
constexpr std::uint64_t torrentZipFieldLimit = 0xFFFFFFFE;

/// What the records say about the member.
struct TorrentZipFacts {
  std::uint16_t nameLength = 0;
  std::uint32_t crc = 0;  ///< CRC-32 of the member's bytes
  std::uint32_t compressedSize = 0;
  std::uint32_t size = 0;
};

/// The local header of the member (which starts the archive), name excluded.
void composeLocalHeader(const TorrentZipFacts& member, unsigned char (&out)[torrentZipLocalSize]);

/// The central directory entry of the member, name excluded.
void composeCentralHeader(const TorrentZipFacts& member, unsigned char (&out)[torrentZipCentralSize]);

/// The end record and the comment of an archive whose central directory of
/// one entry starts at `directoryOffset`, is `directorySize` bytes long and
/// has the CRC-32 `directoryCrc`.
void composeTrailer(std::uint32_t directoryOffset, std::uint32_t directorySize, std::uint32_t directoryCrc,
                    unsigned char (&out)[torrentZipTrailerSize]);
