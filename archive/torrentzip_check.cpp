// Recognising a one-member TorrentZip archive. Its records have fixed
// lengths, so the archive's length and the name's fix where each lies; the
// member's CRC and size are taken from the central entry, the records the
// writer would compose for them are composed, and the archive must hold
// exactly those bytes.
#include "archive/torrentzip_check.h"

#include <cstdint>
#include <cstring>

#include "archive/torrentzip_layout.h"
#include "archive/torrentzip_writer.h"
#include "core/crc32.h"
#include "core/file_bytes.h"

namespace {

// The record at `at` is the fixed part given followed by the name.
template <std::size_t N>
bool holdsRecord(const unsigned char* at, const unsigned char (&fixed)[N], const unsigned char* name,
                 std::size_t nameLength) {
  return std::memcmp(at, fixed, N) == 0 && std::memcmp(at + N, name, nameLength) == 0;
}

// The archive's facts as its length and its central entry give them, when
// they fit what the writer writes.
bool takeFacts(const unsigned char* archive, std::size_t length, std::size_t nameLength, TorrentZipFacts* member) {
  const std::size_t records = torrentZipLocalSize + torrentZipCentralSize + 2 * nameLength + torrentZipTrailerSize;
  if (length < records) return false;
  const std::size_t directoryAt = length - torrentZipTrailerSize - torrentZipCentralSize - nameLength;
  if (directoryAt > torrentZipFieldLimit) return false;
  const unsigned char* central = archive + directoryAt;
  member->nameLength = static_cast<std::uint16_t>(nameLength);
  member->compressedSize = static_cast<std::uint32_t>(length - records);
  member->crc = readLe32(central + torrentZipCentralCrcAt);
  member->size = readLe32(central + torrentZipCentralSizeAt);
  return member->size <= torrentZipLargestMember;
}

}  // namespace

bool isTorrentZipOf(const unsigned char* archive, std::size_t length, const unsigned char* name,
                    std::size_t nameLength) {
  if (archive == nullptr || nameLength == 0 || nameLength > torrentZipLongestName) return false;
  TorrentZipFacts member;
  if (!takeFacts(archive, length, nameLength, &member)) return false;
  unsigned char local[torrentZipLocalSize];
  composeLocalHeader(member, local);
  if (!holdsRecord(archive, local, name, nameLength)) return false;
  const std::size_t directoryAt = torrentZipLocalSize + nameLength + member.compressedSize;
  unsigned char central[torrentZipCentralSize];
  composeCentralHeader(member, central);
  if (!holdsRecord(archive + directoryAt, central, name, nameLength)) return false;
  const std::uint32_t directorySize = static_cast<std::uint32_t>(torrentZipCentralSize + nameLength);
  const auto directoryCrc = crc32Of(archive + directoryAt, directorySize);
  unsigned char trailer[torrentZipTrailerSize];
  composeTrailer(static_cast<std::uint32_t>(directoryAt), directorySize, directoryCrc, trailer);
  return std::memcmp(archive + directoryAt + directorySize, trailer, sizeof trailer) == 0;
}
