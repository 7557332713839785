// Opening a 7z archive: the start header, the header it points to (decoded
// here when it is encoded), the parse, and the verdict on every folder.
// Sizes are checked against the archive and the limits before anything is
// read or allocated by them.
#include <cstdio>
#include <cstring>
#include <new>

#include "archive/sevenzip_archive.h"
#include "archive/sevenzip_cursor.h"
#include "archive/sevenzip_limits.h"
#include "archive/sevenzip_methods.h"
#include "core/crc32.h"
#include "core/file_bytes.h"

namespace {

// Opens a 7z archive by reading the 32-byte start header, checking its CRC and checking that the
// header it points to lies inside the archive and within sevenZipHeaderLimit. That header is then
// read and checked against its CRC. If it begins with encodedHeader, decodeHeader parses its
// StreamsInfo, judges its first folder, reads the packed bytes and unpacks them, and the unpacked
// bytes are parsed like a plain header. Only after a successful parse does judgeFolders give each
// folder its verdict and mark the members of encrypted folders.
const unsigned char signature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
constexpr std::uint64_t startHeaderSize = 32;

struct StartHeader {
  std::uint64_t nextOffset = 0;  // from the end of the start header
  std::uint64_t nextSize = 0;
  std::uint32_t nextCrc = 0;
};

SevenZipStatus fail(SevenZipProblem* problem, SevenZipStatus status, const char* message) {
  *problem = SevenZipProblem();
  return sevenZipFailed(problem, status, message);
}

std::uint64_t readLe64(const unsigned char* p) { return readLe32(p) | std::uint64_t{readLe32(p + 4)} << 32; }

SevenZipStatus readStartHeader(SevenZipArchive* a, StartHeader* h, SevenZipProblem* problem) {
  unsigned char raw[startHeaderSize] = {};
  // An archive shorter than 32 bytes is read only as far as it goes. This lets the signature test
  // tell NotSevenZip apart from Truncated.
  std::size_t have = a->size < startHeaderSize ? static_cast<std::size_t>(a->size) : startHeaderSize;
  if (!readSevenZipBytes(a, 0, have, raw)) return fail(problem, SevenZipStatus::Unreadable, "Reading start header");
  if (have < 6 || std::memcmp(raw, signature, 6) != 0) return fail(problem, SevenZipStatus::NotSevenZip, "Not a 7z archive");
  if (have < startHeaderSize) return fail(problem, SevenZipStatus::Truncated, "Archive cut short");
  // The CRC stored at byte 8 covers bytes 12 to 31: the next header's offset, size and CRC.
  if (crc32Of(raw + 12, 20) != readLe32(raw + 8)) return fail(problem, SevenZipStatus::Damaged, "Start header CRC error");
  h->nextOffset = readLe64(raw + 12);
  h->nextSize = readLe64(raw + 20);
  h->nextCrc = readLe32(raw + 28);
  // have is 32 here, so a->size is at least 32 and room cannot wrap.
  std::uint64_t room = a->size - startHeaderSize;
  // Written with subtractions only, so that no sum can overflow. For example, with size 1000, room
  // is 968; offset 900 with size 100 fails because 100 > 68.
  if (h->nextOffset > room || h->nextSize > room - h->nextOffset) {
    return fail(problem, SevenZipStatus::Truncated, "Archive cut short");
  }
  if (h->nextSize > sevenZipHeaderLimit) return fail(problem, SevenZipStatus::TooMuchMemory, "Header too large");
  return SevenZipStatus::Ok;
}

SevenZipStatus readPiece(SevenZipArchive* a, std::uint64_t offset, std::uint64_t size,
                         std::vector<unsigned char>* bytes, SevenZipProblem* problem) {
  // Both callers check size against sevenZipHeaderLimit first, so the cast cannot cut it.
  bytes->resize(static_cast<std::size_t>(size));
  // Offsets count from the end of the start header.
  if (!readSevenZipBytes(a, startHeaderSize + offset, bytes->size(), bytes->data())) {
    return fail(problem, SevenZipStatus::Unreadable, "Reading header");
  }
  return SevenZipStatus::Ok;
}

SevenZipStatus parsed(SevenZipArchive* a, const std::vector<unsigned char>& header, std::uint64_t headerOffset,
                      SevenZipProblem* problem) {
  SevenZipFailure failure;
  if (!parseSevenZipHeader(header.data(), header.size(), headerOffset, &a->layout, &failure)) {
    return fail(problem, failure.status, failure.message);
  }
  return SevenZipStatus::Ok;
}

// The encoded header: a StreamsInfo whose first folder unpacks to the
// header.
SevenZipStatus decodeHeader(SevenZipArchive* a, const std::vector<unsigned char>& encoded,
                            std::uint64_t headerOffset, SevenZipProblem* problem) {
  // Skips the encodedHeader id byte. encoded has at least that byte, since nextSize is not 0.
  SevenZipCursor c(encoded.data() + 1, encoded.size() - 1);
  SevenZipStreams s;
  SevenZipFailure failure;
  if (!parseSevenZipStreams(&c, headerOffset, &s, &failure)) return fail(problem, failure.status, failure.message);
  // The StreamsInfo must use up the whole encoded header, and its first packed stream must have
  // bytes.
  if (c.left() != 0 || s.packSizes.empty() || s.folders.empty() || s.packSizes[0] == 0) {
    return fail(problem, SevenZipStatus::Damaged, "Bad encoded header");
  }
  const SevenZipFolder& folder = s.folders[0];
  SevenZipStatus status = judgeSevenZipHeaderFolder(folder, problem);
  if (status != SevenZipStatus::Ok) return status;
  if (folder.size() == 0) return fail(problem, SevenZipStatus::Damaged, "Bad encoded header");
  if (folder.size() > sevenZipHeaderLimit || s.packSizes[0] > sevenZipHeaderLimit) {
    return fail(problem, SevenZipStatus::TooMuchMemory, "Header too large");
  }
  std::vector<unsigned char> packed;
  status = readPiece(a, s.packOffsets[0], s.packSizes[0], &packed, problem);
  if (status != SevenZipStatus::Ok) return status;
  // The output buffer is sized to the folder's unpacked size, which was bounded above.
  std::vector<unsigned char> header(static_cast<std::size_t>(folder.size()));
  if (!decodeSevenZipHeaderFolder(folder.coders[0], packed, &header)) {
    return fail(problem, SevenZipStatus::Damaged, "Header data error");
  }
  if (folder.crcDefined && crc32Of(header.data(), header.size()) != folder.crc) {
    return fail(problem, SevenZipStatus::Damaged, "Header CRC error");
  }
  return parsed(a, header, headerOffset, problem);
}

void judgeFolders(SevenZipArchive* a) {
  const SevenZipStreams& s = a->layout.streams;
  a->folderStatus.resize(s.folders.size());
  a->folderProblem.resize(s.folders.size());
  for (std::size_t i = 0; i < s.folders.size(); ++i) {
    a->folderStatus[i] = judgeSevenZipFolder(s, s.folders[i], &a->folderProblem[i]);
    // libarchive cannot read such a header (update archives with
    // anti-items have one): nothing can be decoded.
    if (a->layout.partialAttributes && a->folderStatus[i] == SevenZipStatus::Ok) {
      a->folderStatus[i] = sevenZipFailed(&a->folderProblem[i], SevenZipStatus::Unsupported, "Unsupported header");
      std::snprintf(a->folderProblem[i].method, sizeof a->folderProblem[i].method, "partial attribute list");
    }
  }
  for (std::size_t i = 0; i < a->layout.members.size(); ++i) {
    std::size_t folder = a->layout.places[i].folder;
    // Members without data keep their encrypted flag unchanged.
    if (folder != sevenZipNoFolder) {
      a->layout.members[i].encrypted = a->folderStatus[folder] == SevenZipStatus::Encrypted;
    }
  }
}

}  // namespace

SevenZipStatus openSevenZipArchive(SevenZipArchive* a, SevenZipProblem* problem) {
  StartHeader start;
  SevenZipStatus status = readStartHeader(a, &start, problem);
  // headerEnd is set before the status is checked.
  a->headerEnd = startHeaderSize + start.nextOffset + start.nextSize;
  // A next header of size 0 means an archive with no members: it returns Ok without judging any
  // folder.
  if (status != SevenZipStatus::Ok || start.nextSize == 0) return status;  // no header: no members
  std::vector<unsigned char> header;
  status = readPiece(a, start.nextOffset, start.nextSize, &header, problem);
  if (status != SevenZipStatus::Ok) return status;
  if (crc32Of(header.data(), header.size()) != start.nextCrc) {
    return fail(problem, SevenZipStatus::Damaged, "Header CRC error");
  }
  // header has nextSize bytes here, and nextSize is not 0, so header[0] exists.
  if (header[0] == sevenzip_id::encodedHeader) {
    status = decodeHeader(a, header, start.nextOffset, problem);
  } else {
    status = parsed(a, header, start.nextOffset, problem);
  }
  if (status == SevenZipStatus::Ok) judgeFolders(a);
  return status;
}

bool readSevenZipBytes(SevenZipArchive* a, std::uint64_t offset, std::size_t count, unsigned char* dest) {
  // Checked without adding offset and count. A zero count at offset == size passes.
  if (offset > a->size || count > a->size - offset) return false;
  if (a->bytes != nullptr) {
    // memcpy is not called for an empty read.
    if (count > 0) std::memcpy(dest, a->bytes + offset, count);
    return true;
  }
  // Without bytes in memory, the read goes through the archive's file.
  return seekToOffset(a->file, offset) && readExactly(a->file, dest, count);
}
