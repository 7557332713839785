// Marker test, block scan and listing of RAR archives.
#include "archive/rar_reader.h"

#include <cstdlib>
#include <cstring>

#include "archive/rar_archive.h"
#include "archive/source_bytes.h"
#include "core/crc32.h"
#include "core/file_bytes.h"

namespace {

constexpr std::size_t markerSize = 7;
const unsigned char rarMarker[markerSize] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
const unsigned char altMarker[markerSize] = {'T', 'a', 'r', 'v', 'o', 'k', '!'};
constexpr std::size_t mainHeaderSize = 13;
constexpr std::size_t mainFlagsAt = 3;
constexpr std::size_t mainHeaderSizeAt = 5;
constexpr std::size_t fixedFileHeaderSize = 32;

void decodeFileHeader(const unsigned char* raw, RarFileHeader* h) {
  h->headerCrc = readLe16(raw);
  h->blockType = raw[2];
  h->flags = readLe16(raw + 3);
  h->headerSize = readLe16(raw + 5);
  h->packedSize = readLe32(raw + 7);
  h->unpackedSize = readLe32(raw + 11);
  h->hostOs = raw[15];
  h->fileCrc = readLe32(raw + 16);
  h->fileTime = readLe32(raw + 20);
  h->unpackVersion = raw[24];
  h->method = raw[25];
  std::uint16_t nameSize = readLe16(raw + 26);
  h->nameSize = nameSize > rarMaxNameSize ? rarMaxNameSize : nameSize;
  h->attributes = readLe32(raw + 28);
}

// Reads the name that stands right behind the 32-byte fixed part; bytes
// past the end of the archive are left out.
void readName(RarArchive* a) {
  std::size_t got = a->source.read(a->blockStart + fixedFileHeaderSize,
                                   reinterpret_cast<unsigned char*>(a->name), a->header.nameSize);
  a->name[got] = '\0';
}

// Only the first flaw is kept: what follows it is read out of step anyway.
void noteFlaw(RarArchive* a, const char* flaw) {
  if (a->flaw == nullptr && !a->pastEndBlock) a->flaw = flaw;
}

// The low half of the CRC-32 of the header bytes behind the CRC field up
// to `end`, against the stored one.
bool headerCrcHolds(const unsigned char* header, std::size_t end, std::uint16_t stored) {
  return (crc32Of(header + 2, end - 2) & 0xFFFFu) == stored;
}

// A file header must hold its fixed part and name, lie within the file with
// its data, and carry its CRC (the low half of the CRC-32 of the header
// behind the CRC field).
void checkFileHeader(RarArchive* a, const unsigned char* raw, std::size_t got) {
  const RarFileHeader& h = a->header;
  if (got < fixedFileHeaderSize || h.headerSize < fixedFileHeaderSize + readLe16(raw + 26)) {
    noteFlaw(a, "File header cut short");
    return;
  }
  SourceBytes header;
  if (header.take(a->source, a->blockStart, h.headerSize) != SourceBytes::Outcome::Taken) {
    noteFlaw(a, "File header past the end of the archive");
    return;
  }
  // Old writers leave a file comment stored in the header out of its CRC.
  std::size_t named = fixedFileHeaderSize + readLe16(raw + 26);
  if (!headerCrcHolds(header.data(), h.headerSize, h.headerCrc) && !headerCrcHolds(header.data(), named, h.headerCrc)) {
    noteFlaw(a, "File header CRC error");
  }
  if (a->nextBlock > a->source.size()) noteFlaw(a, "Member data past the end of the archive");
}

}  // namespace

bool openRarArchive(RarArchive* a, const ByteSource& source) {
  *a = RarArchive();
  a->source = source;
  unsigned char marker[markerSize];
  unsigned char main[mainHeaderSize];
  // A file that shows neither marker is refused at once, and so is one
  // whose 13-byte main header is cut short.
  bool ok = source.readExactly(0, marker, markerSize) &&
            (std::memcmp(marker, rarMarker, markerSize) == 0 || std::memcmp(marker, altMarker, markerSize) == 0) &&
            source.readExactly(markerSize, main, mainHeaderSize);
  if (!ok) return false;
  a->mainFlags = readLe16(main + mainFlagsAt);
  a->nextBlock = markerSize + std::uint64_t{readLe16(main + mainHeaderSizeAt)};
  return true;
}

bool readNextFileBlock(RarArchive* a) {
  // Every pass moves at least 7 bytes forward (positions are 64-bit, so no
  // sum of sizes can wrap back), and a read at or past the end ends it.
  for (;;) {
    a->blockStart = a->nextBlock;
    unsigned char raw[fixedFileHeaderSize] = {};
    std::size_t got = a->source.read(a->blockStart, raw, sizeof raw);
    if (got == 0) {
      // Only a chain that ends exactly where the file does was followed whole.
      if (a->blockStart != a->source.size()) noteFlaw(a, "Block chain runs past the end of the archive");
      return false;
    }
    decodeFileHeader(raw, &a->header);
    if (got < 7 || a->header.headerSize < 7) {
      noteFlaw(a, "Block header cut short");
      return false;
    }
    a->nextBlock = a->blockStart + a->header.headerSize;
    if (a->header.flags & rarDataFollows) a->nextBlock += a->header.packedSize;
    if (a->header.blockType == 0x74) {
      checkFileHeader(a, raw, got);
      readName(a);
      return true;
    }
    if (a->header.blockType == 0x77) return false;
    if (a->header.blockType == 0x7B) a->pastEndBlock = true;
    // A block of a type no writer makes may be a file block with its type
    // damaged: passing over it would list the archive without that member.
    if (a->header.blockType < 0x73 || a->header.blockType > 0x7B) noteFlaw(a, "Block of unknown type");
  }
}

void startPackedData(RarArchive* a) {
  // The data follow the whole header, which may hold more than the fixed
  // part and the name (comments, salt, extended times).
  a->packedAt = a->blockStart + a->header.headerSize;
  a->packedLeft = a->header.packedSize;
}

std::uint32_t readPackedData(RarArchive* a, unsigned char* dst, std::uint32_t count) {
  if (count > a->packedLeft) count = a->packedLeft;
  if (count == 0) return 0;
  std::size_t got = a->source.read(a->packedAt, dst, count);
  a->packedAt += got;
  a->packedLeft -= static_cast<std::uint32_t>(got);
  // A short read means the archive ends here: nothing more will come.
  if (got < count) a->packedLeft = 0;
  return static_cast<std::uint32_t>(got);
}

int rarListArchive(const ByteSource& source, RarEntry** head, const char** flaw) {
  *head = nullptr;
  if (flaw != nullptr) *flaw = "Not a RAR archive";
  RarArchive a;
  if (!openRarArchive(&a, source)) return 0;
  int count = 0;
  RarEntry** tail = head;
  while (readNextFileBlock(&a)) {
    auto* entry = static_cast<RarEntry*>(std::calloc(1, sizeof(RarEntry)));
    std::size_t length = std::strlen(a.name);
    char* name = static_cast<char*>(std::malloc(length + 1));
    if (entry == nullptr || name == nullptr) {  // keep what was listed so far
      std::free(entry);
      std::free(name);
      noteFlaw(&a, "Out of memory");
      break;
    }
    std::memcpy(name, a.name, length + 1);
    const RarFileHeader& h = a.header;
    *entry = RarEntry{name,         h.nameSize,      h.packedSize, h.unpackedSize,
                      h.hostOs,     h.fileCrc,       h.fileTime,   h.unpackVersion,
                      h.method,     h.attributes,    nullptr};
    *tail = entry;
    tail = &entry->next;
    ++count;
  }
  if (flaw != nullptr) *flaw = a.flaw;
  return count;
}

void rarFreeList(RarEntry* head) {
  while (head != nullptr) {
    RarEntry* next = head->next;
    std::free(head->name);
    std::free(head);
    head = next;
  }
}
