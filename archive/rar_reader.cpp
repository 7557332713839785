// Marker test, block scan and listing of RAR archives.
#include "archive/rar_reader.h"

#include <cstdlib>
#include <cstring>

#include "archive/rar_archive.h"
#include "core/file_bytes.h"
#include "platform/platform.h"

namespace {

const unsigned char rarMarker[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
const unsigned char altMarker[7] = {'T', 'a', 'r', 'v', 'o', 'k', '!'};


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
// past the end of the file are left out.
void readName(RarArchive* a) {
  std::size_t got = std::fread(a->name, 1, a->header.nameSize, a->file);
  a->name[got] = '\0';
}

}  // namespace

bool openRarArchive(RarArchive* a, const char* path) {
  *a = RarArchive();
  a->file = openFile(path, "rb");
  if (a->file == nullptr) return false;
  unsigned char marker[7];
  unsigned char main[13];
  // A file that shows neither marker is refused at once, and so is one
  // whose 13-byte main header is cut short.
  bool ok = std::fread(marker, 1, 7, a->file) == 7 &&
            (std::memcmp(marker, rarMarker, 7) == 0 || std::memcmp(marker, altMarker, 7) == 0) &&
            std::fread(main, 1, 13, a->file) == 13;
  if (!ok) {
    closeRarArchive(a);
    return false;
  }
  a->mainFlags = readLe16(main + 3);
  a->nextBlock = 7 + std::uint64_t{readLe16(main + 5)};
  return true;
}

void closeRarArchive(RarArchive* a) {
  if (a->file != nullptr) std::fclose(a->file);
  a->file = nullptr;
}

bool readNextFileBlock(RarArchive* a) {
  // Every pass moves at least 7 bytes forward (positions are 64-bit, so no
  // sum of sizes can wrap back), and a seek or read past the end ends it.
  for (;;) {
    a->blockStart = a->nextBlock;
    if (!seekToOffset(a->file, a->blockStart)) return false;
    unsigned char raw[32] = {};
    if (std::fread(raw, 1, sizeof raw, a->file) == 0) return false;
    decodeFileHeader(raw, &a->header);
    if (a->header.headerSize < 7) return false;
    a->nextBlock = a->blockStart + a->header.headerSize;
    if (a->header.flags & rarDataFollows) a->nextBlock += a->header.packedSize;
    if (a->header.blockType == 0x74) {
      readName(a);
      return true;
    }
    if (a->header.blockType == 0x77) return false;
  }
}

bool startPackedData(RarArchive* a) {
  // The data follow the whole header, which may hold more than the fixed
  // part and the name (comments, salt, extended times).
  a->packedLeft = a->header.packedSize;
  return seekToOffset(a->file, a->blockStart + a->header.headerSize);
}

std::uint32_t readPackedData(RarArchive* a, unsigned char* dst, std::uint32_t count) {
  if (count > a->packedLeft) count = a->packedLeft;
  if (count == 0) return 0;
  std::size_t got = std::fread(dst, 1, count, a->file);
  a->packedLeft -= static_cast<std::uint32_t>(got);
  // A short read means the file ends here: nothing more will come.
  if (got < count) a->packedLeft = 0;
  return static_cast<std::uint32_t>(got);
}

int rarListArchive(const char* path, RarEntry** head) {
  *head = nullptr;
  RarArchive a;
  if (!openRarArchive(&a, path)) return 0;
  int count = 0;
  RarEntry** tail = head;
  while (readNextFileBlock(&a)) {
    auto* entry = static_cast<RarEntry*>(std::calloc(1, sizeof(RarEntry)));
    std::size_t length = std::strlen(a.name);
    char* name = static_cast<char*>(std::malloc(length + 1));
    if (entry == nullptr || name == nullptr) {  // keep what was listed so far
      std::free(entry);
      std::free(name);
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
  closeRarArchive(&a);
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
