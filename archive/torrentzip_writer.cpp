// Writing a one-member TorrentZip archive: room for the records and zlib's
// bound, the member deflated in one stream behind the local header, then
// the central directory and the end record behind the compressed bytes.
#include "archive/torrentzip_writer.h"

#include <zlib.h>

#include <cstring>
#include <new>
#include <stdexcept>

#include "archive/torrentzip_layout.h"
#include "core/crc32.h"

namespace {

// The format fixes these: any other choice gives other bytes.
constexpr int level = 9;
constexpr int rawWindowBits = -15;
constexpr int memLevel = 8;

bool makeRoom(std::vector<unsigned char>* archive, std::size_t size) {
  try {
    archive->resize(size);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

// Deflates the member into *archive behind the local header and the name;
// sets the compressed size. The archive is sized by deflateBound first, so
// one call with Z_FINISH ends the stream.
TorrentZipStatus deflateMember(z_stream* stream, const unsigned char* data, std::size_t size,
                               std::size_t dataAt, std::size_t recordsBehind, std::vector<unsigned char>* archive,
                               std::uint32_t* compressedSize) {
  const uLong bound = deflateBound(stream, static_cast<uLong>(size));
  if (!makeRoom(archive, dataAt + bound + recordsBehind)) return TorrentZipStatus::NoMemory;
  stream->next_in = const_cast<Bytef*>(data);  // zlib's interface is not const
  stream->avail_in = static_cast<uInt>(size);
  stream->next_out = archive->data() + dataAt;
  stream->avail_out = static_cast<uInt>(bound);
  if (deflate(stream, Z_FINISH) != Z_STREAM_END) return TorrentZipStatus::DeflateFailed;
  *compressedSize = static_cast<std::uint32_t>(stream->total_out);
  return TorrentZipStatus::Ok;
}

// The records around the compressed bytes; returns the archive's length.
std::size_t putRecords(const TorrentZipFacts& member, const unsigned char* name, unsigned char* archive) {
  unsigned char local[torrentZipLocalSize];
  composeLocalHeader(member, local);
  std::memcpy(archive, local, sizeof local);
  std::memcpy(archive + sizeof local, name, member.nameLength);
  const std::size_t directoryAt = sizeof local + member.nameLength + member.compressedSize;
  unsigned char central[torrentZipCentralSize];
  composeCentralHeader(member, central);
  std::memcpy(archive + directoryAt, central, sizeof central);
  std::memcpy(archive + directoryAt + sizeof central, name, member.nameLength);
  const std::uint32_t directorySize = static_cast<std::uint32_t>(sizeof central + member.nameLength);
  const std::uint32_t directoryCrc = crc32Of(archive + directoryAt, directorySize);
  unsigned char trailer[torrentZipTrailerSize];
  composeTrailer(static_cast<std::uint32_t>(directoryAt), directorySize, directoryCrc, trailer);
  std::memcpy(archive + directoryAt + directorySize, trailer, sizeof trailer);
  return directoryAt + directorySize + sizeof trailer;
}

TorrentZipStatus deflateStatus(int initResult) {
  return initResult == Z_MEM_ERROR ? TorrentZipStatus::NoMemory : TorrentZipStatus::DeflateFailed;
}

}  // namespace

TorrentZipStatus writeTorrentZip(const unsigned char* name, std::size_t nameLength, const unsigned char* data,
                                 std::size_t size, std::vector<unsigned char>* archive) {
  archive->clear();
  if (nameLength == 0 || nameLength > torrentZipLongestName) return TorrentZipStatus::BadName;
  if (size > torrentZipLargestMember) return TorrentZipStatus::TooLarge;
  z_stream stream{};
  int init = deflateInit2(&stream, level, Z_DEFLATED, rawWindowBits, memLevel, Z_DEFAULT_STRATEGY);
  if (init != Z_OK) return deflateStatus(init);
  TorrentZipFacts member;
  member.nameLength = static_cast<std::uint16_t>(nameLength);
  member.size = static_cast<std::uint32_t>(size);
  member.crc = crc32Of(data, size);
  const std::size_t dataAt = torrentZipLocalSize + nameLength;
  const std::size_t recordsBehind = torrentZipCentralSize + nameLength + torrentZipTrailerSize;
  TorrentZipStatus status = deflateMember(&stream, data, size, dataAt, recordsBehind, archive, &member.compressedSize);
  deflateEnd(&stream);
  // The size limit keeps the directory's offset below torrentZipFieldLimit.
  if (status != TorrentZipStatus::Ok) {
    archive->clear();
    return status;
  }
  archive->resize(putRecords(member, name, archive->data()));
  return TorrentZipStatus::Ok;
}
