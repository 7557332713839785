// Reading one member, stored or deflated, straight into the caller's buffer.
#include <zlib.h>

#include "archive/source_bytes.h"
#include "archive/whole_inflate.h"
#include "archive/zip_outcome.h"
#include "archive/zip_reader.h"
#include "core/crc32.h"
#include "core/file_bytes.h"

namespace {

constexpr std::size_t localHeaderSize = 30;
constexpr std::size_t localNameLengthAt = 26;
constexpr std::size_t localExtraLengthAt = 28;

ZipStatus unreadable(ZipProblem* problem, const char* message) {
  return zipFailed(problem, ZipStatus::Unreadable, message, ZipHint::Corrupt);
}

// Where the member's data begin, found from the local header's name and
// extra lengths.
ZipStatus findData(const ZipEntry* entry, ZipArchive* archive, std::uint64_t* data, ZipProblem* problem) {
  if (!positionable(entry->localHeaderOffset)) return unreadable(problem, "Seeking to header");
  unsigned char room[localHeaderSize];
  const unsigned char* header = sourceBytesAt(archive->source, entry->localHeaderOffset, localHeaderSize, room);
  if (header == nullptr) return unreadable(problem, "Reading header");
  *data = std::uint64_t{entry->localHeaderOffset} + localHeaderSize + readLe16(header + localNameLengthAt) +
          readLe16(header + localExtraLengthAt);
  if (!positionable(*data)) return unreadable(problem, "Seeking to compressed data");
  return ZipStatus::Ok;
}

ZipStatus readStored(const ZipEntry* entry, ZipArchive* archive, unsigned char* dest, ZipProblem* problem) {
  if (entry->compressedSize != entry->uncompressedSize) {
    return zipFailed(problem, ZipStatus::Damaged, "Wrong uncompressed size in store compression", ZipHint::Corrupt);
  }
  std::uint64_t data = 0;
  ZipStatus status = findData(entry, archive, &data, problem);
  if (status != ZipStatus::Ok) return status;
  if (entry->compressedSize > 0 && !archive->source.readExactly(data, dest, entry->compressedSize)) {
    return unreadable(problem, "Reading compressed data");
  }
  return zipSucceeded(problem);
}

// Feeds the compressed bytes at `data` to zlib piece by piece: where they
// lie when the archive is in memory, else read into the handle's input
// buffer. Both kinds of source give zlib the same pieces, so a damaged
// stream ends the same way from either. The output has room for exactly
// the stated size, so a stream that would run longer stops making progress
// and fails; a stream that ends early leaves room and fails too.
bool inflateMember(const ZipEntry* entry, ZipArchive* archive, std::uint64_t data, unsigned char* dest) {
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
  unsigned char noRoom = 0;  // zlib wants an output pointer even for 0 bytes
  stream.next_out = entry->uncompressedSize > 0 ? dest : &noRoom;
  stream.avail_out = entry->uncompressedSize;
  std::uint32_t left = entry->compressedSize;
  int rc = Z_OK;
  while (left > 0 && rc == Z_OK) {
    std::uint32_t piece = left < zipInputPiece ? left : zipInputPiece;
    const unsigned char* input = sourceBytesAt(archive->source, data, piece, archive->inflateInput);
    if (input == nullptr) break;
    data += piece;
    left -= piece;
    // zlib only reads its input; its interface is older than const.
    stream.next_in = const_cast<unsigned char*>(input);
    stream.avail_in = piece;
    rc = inflate(&stream, Z_NO_FLUSH);
    // Some raw streams need one byte beyond their end to finish: a zero is
    // offered behind the last piece once zlib has taken all of it.
    if (left == 0 && rc == Z_OK && stream.avail_in == 0) {
      unsigned char spare = 0;
      stream.next_in = &spare;
      stream.avail_in = 1;
      rc = inflate(&stream, Z_NO_FLUSH);
    }
  }
  bool ok = rc == Z_STREAM_END && left == 0 && stream.avail_out == 0;
  bool ended = inflateEnd(&stream) == Z_OK;
  return ok && ended;
}

// A member held in memory is inflated in one call where that gives exactly
// what zlib, fed the pieces above, would give: the stated size filled, and
// the stream ended in its last piece (zlib refuses one that ends earlier).
// libdeflate also takes a few streams zlib refuses (codes the format
// reserves, a distance code where none was defined): the directory's CRC-32
// must hold for the bytes, or zlib has the last word. Everything else goes
// to zlib, so a damaged member is reported as it always was.
bool inflateInPlace(const ZipEntry* entry, const ZipArchive* archive, std::uint64_t data, unsigned char* dest) {
  const unsigned char* input = archive->source.memory(data);
  std::uint32_t packed = entry->compressedSize, size = entry->uncompressedSize;
  if (input == nullptr || packed == 0 || size == 0 || packed > archive->source.size() - data) return false;
  std::size_t used = 0;
  if (!inflateRawWhole(input, packed, dest, size, &used)) return false;
  std::uint32_t lastPiece = (packed - 1) / zipInputPiece * zipInputPiece;
  return used > lastPiece && crc32Of(dest, size) == entry->crc32;
}

// What the reader cannot inflate, in the order the checks are made; null
// when it can.
const char* unsupportedDeflate(const ZipEntry* entry, const ZipArchive* archive) {
  if (entry->versionNeeded > 20) return "Version too new";
  if (entry->hostNeeded != 0) return "OS not supported";
  if (entry->diskStart != archive->end.thisDisk) return "Cannot span disks";
  return nullptr;
}

ZipStatus readDeflated(const ZipEntry* entry, ZipArchive* archive, unsigned char* dest, ZipProblem* problem) {
  if (const char* unsupported = unsupportedDeflate(entry, archive)) {
    return zipFailed(problem, ZipStatus::Unsupported, unsupported, ZipHint::Format);
  }
  std::uint64_t data = 0;
  ZipStatus status = findData(entry, archive, &data, problem);
  if (status != ZipStatus::Ok) return status;
  if (inflateInPlace(entry, archive, data, dest)) return zipSucceeded(problem);
  if (entry->compressedSize == 0 || !inflateMember(entry, archive, data, dest)) {
    return zipFailed(problem, ZipStatus::Damaged, "Inflating compressed data", ZipHint::Corrupt);
  }
  return zipSucceeded(problem);
}

}  // namespace

ZipStatus zipReadEntry(const ZipEntry* entry, ZipArchive* archive, unsigned char* dest, ZipProblem* problem) {
  if (entry == nullptr || archive == nullptr) return unreadable(problem, nullptr);
  if (entry->method == 0) return readStored(entry, archive, dest, problem);
  if (entry->method == 8) return readDeflated(entry, archive, dest, problem);
  return zipFailed(problem, ZipStatus::Unsupported, "Compression method unsupported", ZipHint::Format);
}
