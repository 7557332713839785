// StreamsInfo of a 7z header: the packed streams, the folders with their
// coders, and the unpacked streams of the files. Each count is checked
// against the table limit before anything is sized by it; each rule that
// libarchive's reader enforces is enforced here too, so that an archive
// accepted here is one libarchive reads the same way.
#include "archive/sevenzip_cursor.h"
#include "archive/sevenzip_layout.h"
#include "archive/sevenzip_limits.h"
#include "archive/sevenzip_parse.h"

namespace {

// Streams of one coder: BCJ2 has four inputs, no method of 7-Zip has more.
constexpr std::uint64_t coderStreamLimit = 32;
constexpr std::uint64_t coderLimit = 4;

bool readPackInfo(SevenZipCursor* c, std::uint64_t headerOffset, SevenZipStreams* s, SevenZipFailure* failure) {
  std::uint64_t count = 0;
  if (!c->number(&s->packPos) || !c->number(&count) || count == 0) return failParse(failure, "Bad pack info");
  if (count > c->left()) return failParse(failure, "Bad pack info");
  if (!addTableItems(count, sevenZipStreamTableBytes, &s->tableBytes, failure)) return false;
  if (!expectId(c, id::size)) return failParse(failure, "Pack sizes missing");
  s->packSizes.resize(count);
  s->packOffsets.resize(count);
  std::uint64_t at = s->packPos;
  for (std::uint64_t i = 0; i < count; ++i) {
    std::uint64_t size = 0;
    if (!c->number(&size)) return failParse(failure, "Bad pack info");
    if (at > headerOffset || size > headerOffset - at) return failParse(failure, "Packed data overlaps the header");
    s->packSizes[i] = size;
    s->packOffsets[i] = at;
    at += size;
  }
  unsigned char next = 0;
  if (!c->byte(&next)) return failParse(failure, "Bad pack info");
  if (next == id::end) return true;
  std::vector<unsigned char> defined;
  std::vector<std::uint32_t> crcs;
  if (next != id::crc || !readSevenZipDigests(c, count, &defined, &crcs) || !expectId(c, id::end)) {
    return failParse(failure, "Bad pack info");
  }
  return true;
}

bool readCoder(SevenZipCursor* c, SevenZipCoder* coder) {
  unsigned char flags = 0;
  const unsigned char* idBytes = nullptr;
  if (!c->byte(&flags) || (flags & 0x80) != 0) return false;
  coder->idSize = flags & 0x0F;
  if (!c->take(coder->idSize, &idBytes)) return false;
  for (unsigned i = 0; i < coder->idSize; ++i) coder->id = (coder->id << 8) | idBytes[i];
  if ((flags & 0x10) != 0) {
    if (!c->number(&coder->inStreams) || !c->number(&coder->outStreams)) return false;
    if (coder->inStreams > coderStreamLimit || coder->outStreams > coderStreamLimit) return false;
  }
  if ((flags & 0x20) != 0) {
    std::uint64_t size = 0;
    const unsigned char* props = nullptr;
    if (!c->number(&size) || !c->take(size, &props)) return false;
    coder->properties.assign(props, props + size);
  }
  return true;
}

// The in streams that no pair binds are the folder's packed streams: one is
// found, several are listed.
bool readBindings(SevenZipCursor* c, SevenZipFolder* f) {
  f->bindPairs.resize(f->outStreams - 1);
  for (SevenZipBindPair& pair : f->bindPairs) {
    if (!c->number(&pair.in) || !c->number(&pair.out) || pair.in > sevenZipCountLimit || pair.out > sevenZipCountLimit) return false;
  }
  std::uint64_t packed = f->inStreams - f->bindPairs.size();
  if (packed != 1) {
    f->packedStreams.resize(packed);
    for (std::uint64_t& index : f->packedStreams) {
      if (!c->number(&index) || index > sevenZipCountLimit) return false;
    }
    return true;
  }
  for (std::uint64_t in = 0; in < f->inStreams; ++in) {
    bool bound = false;
    for (const SevenZipBindPair& pair : f->bindPairs) bound = bound || pair.in == in;
    if (!bound) {
      f->packedStreams.assign(1, in);
      return true;
    }
  }
  return false;
}

bool readFolder(SevenZipCursor* c, SevenZipFolder* f) {
  std::uint64_t coders = 0;
  if (!c->number(&coders) || coders == 0 || coders > coderLimit) return false;
  f->coders.resize(coders);
  for (SevenZipCoder& coder : f->coders) {
    if (!readCoder(c, &coder)) return false;
    f->inStreams += coder.inStreams;
    f->outStreams += coder.outStreams;
  }
  if (f->outStreams == 0 || f->inStreams + 1 < f->outStreams) return false;
  return readBindings(c, f);
}

bool readUnpackSizes(SevenZipCursor* c, SevenZipStreams* s) {
  if (!expectId(c, id::codersUnpackSize)) return false;
  for (SevenZipFolder& f : s->folders) {
    f.unpackSizes.resize(f.outStreams);
    for (std::uint64_t& size : f.unpackSizes) {
      if (!c->number(&size)) return false;
    }
  }
  unsigned char next = 0;
  if (!c->byte(&next)) return false;
  if (next == id::end) return true;
  std::vector<unsigned char> defined;
  std::vector<std::uint32_t> crcs;
  if (next != id::crc || !readSevenZipDigests(c, s->folders.size(), &defined, &crcs)) return false;
  for (std::size_t i = 0; i < s->folders.size(); ++i) {
    s->folders[i].crcDefined = defined[i] != 0;
    s->folders[i].crc = crcs[i];
  }
  return expectId(c, id::end);
}

bool readCodersInfo(SevenZipCursor* c, SevenZipStreams* s, SevenZipFailure* failure) {
  std::uint64_t count = 0;
  unsigned char external = 0;
  if (!expectId(c, id::folder) || !c->number(&count) || !c->byte(&external) || external != 0) {
    return failParse(failure, "Bad coders info");
  }
  // A folder takes at least three bytes of the header.
  if (count > c->left() / 3) return failParse(failure, "Bad coders info");
  if (!addTableItems(count, sevenZipFolderTableBytes, &s->tableBytes, failure)) return false;
  s->folders.resize(count);
  std::uint64_t packIndex = 0;
  for (SevenZipFolder& f : s->folders) {
    if (!readFolder(c, &f)) return failParse(failure, "Bad folder");
    f.firstPackStream = static_cast<std::size_t>(packIndex);
    packIndex += f.packedStreams.size();
  }
  if (!readUnpackSizes(c, s)) return failParse(failure, "Bad coders info");
  if (packIndex > s->packSizes.size()) return failParse(failure, "Folders name missing packed streams");
  return true;
}

}  // namespace

std::uint64_t SevenZipFolder::size() const {
  for (std::size_t n = outStreams; n-- > 0;) {
    bool bound = false;
    for (const SevenZipBindPair& pair : bindPairs) bound = bound || pair.out == n;
    if (!bound) return n < unpackSizes.size() ? unpackSizes[n] : 0;
  }
  return 0;
}

bool parseSevenZipStreams(SevenZipCursor* c, std::uint64_t headerOffset, SevenZipStreams* s,
                          SevenZipFailure* failure) {
  unsigned char next = 0;
  if (!c->byte(&next)) return failParse(failure, "Bad streams info");
  if (next == id::packInfo) {
    if (!readPackInfo(c, headerOffset, s, failure)) return false;
    if (!c->byte(&next)) return failParse(failure, "Bad streams info");
  }
  if (next == id::unpackInfo) {
    if (!readCodersInfo(c, s, failure)) return false;
    if (!c->byte(&next)) return failParse(failure, "Bad streams info");
  }
  if (next == id::subStreamsInfo) {
    if (!parseSevenZipSubStreams(c, s, failure)) return false;
    if (!c->byte(&next)) return failParse(failure, "Bad streams info");
  }
  if (next != id::end) return failParse(failure, "Bad streams info");
  return true;
}
