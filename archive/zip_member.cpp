// Reading one member, stored or deflated, straight into the caller's buffer.
#include <zlib.h>

#include "archive/zip_outcome.h"
#include "archive/zip_reader.h"
#include "core/file_bytes.h"

namespace {

constexpr std::size_t localHeaderSize = 30;

ZipStatus unreadable(ZipProblem* problem, const char* message) {
  return zipFailed(problem, ZipStatus::Unreadable, message, ZipHint::Corrupt);
}

// Positions the file at the member's data, found from the local header's
// name and extra lengths. A handle without a file has nothing to report.
ZipStatus seekToData(const ZipEntry* entry, ZipArchive* archive, ZipProblem* problem) {
  if (archive->file == nullptr) return unreadable(problem, nullptr);
  if (!seekToOffset(archive->file, entry->localHeaderOffset)) return unreadable(problem, "Seeking to header");
  unsigned char header[localHeaderSize];
  if (!readExactly(archive->file, header, sizeof header)) return unreadable(problem, "Reading header");
  std::uint64_t data = std::uint64_t{entry->localHeaderOffset} + localHeaderSize +
                       readLe16(header + 26) + readLe16(header + 28);
  if (!seekToOffset(archive->file, data)) return unreadable(problem, "Seeking to compressed data");
  return ZipStatus::Ok;
}

ZipStatus readStored(const ZipEntry* entry, ZipArchive* archive, unsigned char* dest, ZipProblem* problem) {
  if (entry->compressedSize != entry->uncompressedSize) {
    return zipFailed(problem, ZipStatus::Damaged, "Wrong uncompressed size in store compression", ZipHint::Corrupt);
  }
  ZipStatus status = seekToData(entry, archive, problem);
  if (status != ZipStatus::Ok) return status;
  if (entry->compressedSize > 0 && !readExactly(archive->file, dest, entry->compressedSize)) {
    return unreadable(problem, "Reading compressed data");
  }
  return zipSucceeded(problem);
}

// Feeds the compressed bytes to zlib piece by piece, through the handle's
// input buffer. The output has room for exactly the stated size, so a stream
// that would run longer stops making progress and fails; a stream that ends
// early leaves room and fails too.
bool inflateMember(const ZipEntry* entry, ZipArchive* archive, unsigned char* dest) {
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
  unsigned char noRoom = 0;  // zlib wants an output pointer even for 0 bytes
  stream.next_out = entry->uncompressedSize > 0 ? dest : &noRoom;
  stream.avail_out = entry->uncompressedSize;
  unsigned char* input = archive->inflateInput;
  std::uint32_t left = entry->compressedSize;
  bool ok = false;
  while (left > 0) {
    std::uint32_t piece = left < zipInputPiece ? left : zipInputPiece;
    if (!readExactly(archive->file, input, piece)) break;
    left -= piece;
    stream.next_in = input;
    stream.avail_in = piece;
    // Some raw streams need one byte beyond their end to finish.
    if (left == 0) {
      input[piece] = 0;
      stream.avail_in = piece + 1;
    }
    int rc = inflate(&stream, Z_NO_FLUSH);
    if (rc == Z_STREAM_END) {
      ok = stream.avail_out == 0 && left == 0;
      break;
    }
    if (rc != Z_OK) break;
  }
  bool ended = inflateEnd(&stream) == Z_OK;
  return ok && ended;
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
  ZipStatus status = seekToData(entry, archive, problem);
  if (status != ZipStatus::Ok) return status;
  if (entry->compressedSize == 0 || !inflateMember(entry, archive, dest)) {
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
