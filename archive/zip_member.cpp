// Reading one member, stored or deflated, straight into the caller's buffer.
#include <zlib.h>

#include "archive/zip_reader.h"
#include "core/file_bytes.h"

namespace {

constexpr std::size_t localHeaderSize = 30;
constexpr std::uint32_t inputPiece = 32768;

// The inflation's input: one piece plus the spare byte offered after the
// last one. Shared by all calls (main thread only).
unsigned char inputBuffer[inputPiece + 1];

// Positions the file at the member's data, found from the local header's
// name and extra lengths. 0, or -1 after reporting.
int seekToData(const ZipEntry* entry, ZipArchive* archive) {
  if (archive->file == nullptr) return -1;
  if (!seekToOffset(archive->file, entry->localHeaderOffset)) {
    zipError(archive->name, "Seeking to header", zipHintCorrupt);
    return -1;
  }
  unsigned char header[localHeaderSize];
  if (!readExactly(archive->file, header, sizeof header)) {
    zipError(archive->name, "Reading header", zipHintCorrupt);
    return -1;
  }
  std::uint64_t data = std::uint64_t{entry->localHeaderOffset} + localHeaderSize +
                       readLe16(header + 26) + readLe16(header + 28);
  if (!seekToOffset(archive->file, data)) {
    zipError(archive->name, "Seeking to compressed data", zipHintCorrupt);
    return -1;
  }
  return 0;
}

int readStored(const ZipEntry* entry, ZipArchive* archive, unsigned char* dest) {
  if (entry->compressedSize != entry->uncompressedSize) {
    zipError(archive->name, "Wrong uncompressed size in store compression", zipHintCorrupt);
    return -3;
  }
  if (seekToData(entry, archive) != 0) return -1;
  if (entry->compressedSize > 0 && !readExactly(archive->file, dest, entry->compressedSize)) {
    zipError(archive->name, "Reading compressed data", zipHintCorrupt);
    return -1;
  }
  return 0;
}

// Feeds the compressed bytes to zlib piece by piece. The output has room for
// exactly the stated size, so a stream that would run longer stops making
// progress and fails; a stream that ends early leaves room and fails too.
bool inflateMember(const ZipEntry* entry, FILE* file, unsigned char* dest) {
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
  unsigned char noRoom = 0;  // zlib wants an output pointer even for 0 bytes
  stream.next_out = entry->uncompressedSize > 0 ? dest : &noRoom;
  stream.avail_out = entry->uncompressedSize;
  std::uint32_t left = entry->compressedSize;
  bool ok = false;
  while (left > 0) {
    std::uint32_t piece = left < inputPiece ? left : inputPiece;
    if (!readExactly(file, inputBuffer, piece)) break;
    left -= piece;
    stream.next_in = inputBuffer;
    stream.avail_in = piece;
    // Some raw streams need one byte beyond their end to finish.
    if (left == 0) {
      inputBuffer[piece] = 0;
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

int readDeflated(const ZipEntry* entry, ZipArchive* archive, unsigned char* dest) {
  const char* unsupported = nullptr;
  if (entry->versionNeeded > 20) {
    unsupported = "Version too new";
  } else if (entry->hostNeeded != 0) {
    unsupported = "OS not supported";
  } else if (entry->diskStart != archive->end.thisDisk) {
    unsupported = "Cannot span disks";
  }
  if (unsupported != nullptr) {
    zipError(archive->name, unsupported, zipHintFormat);
    return -2;
  }
  if (seekToData(entry, archive) != 0) return -1;
  if (entry->compressedSize == 0 || !inflateMember(entry, archive->file, dest)) {
    zipError(archive->name, "Inflating compressed data", zipHintCorrupt);
    return -3;
  }
  return 0;
}

}  // namespace

int zipReadEntry(const ZipEntry* entry, ZipArchive* archive, unsigned char* dest) {
  if (entry == nullptr || archive == nullptr) return -1;
  if (entry->method == 0) return readStored(entry, archive, dest);
  if (entry->method == 8) return readDeflated(entry, archive, dest);
  zipError(archive->name, "Compression method unsupported", zipHintFormat);
  return -2;
}
