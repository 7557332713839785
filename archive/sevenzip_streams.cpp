// StreamsInfo of a 7z header: the packed streams, the folders (read in
// sevenzip_folders.cpp), and the unpacked streams of the files. Each count is checked
// against the table limit before anything is sized by it; each rule that
// libarchive's reader enforces is enforced here too, so that an archive
// accepted here is one libarchive reads the same way.
#include "archive/sevenzip_cursor.h"
#include "archive/sevenzip_layout.h"
#include "archive/sevenzip_limits.h"
#include "archive/sevenzip_parse.h"

namespace {

// Reads the packed streams' start and count, then their sizes, and places each stream directly
// after the one before it, starting at packPos.
bool readPackInfo(SevenZipCursor* c, std::uint64_t headerOffset, SevenZipStreams* s, SevenZipFailure* failure) {
  std::uint64_t count = 0;
  if (!c->number(&s->packPos) || !c->number(&count) || count == 0) return failParse(failure, "Bad pack info");
  // A count larger than the header bytes left is refused before the vectors are sized by it.
  if (count > c->left()) return failParse(failure, "Bad pack info");
  if (!addTableItems(count, sevenZipStreamTableBytes, &s->tableBytes, failure)) return false;
  if (!expectId(c, id::size)) return failParse(failure, "Pack sizes missing");
  s->packSizes.resize(count);
  s->packOffsets.resize(count);
  std::uint64_t at = s->packPos;
  for (std::uint64_t i = 0; i < count; ++i) {
    std::uint64_t size = 0;
    if (!c->number(&size)) return failParse(failure, "Bad pack info");
    // Written as a subtraction so that at + size cannot overflow: with packPos 0, headerOffset 100
    // and sizes 60 then 50, the second stream starts at 60 and 50 > 40 fails.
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
  // The packed streams' CRCs are read only to get past them and are then dropped.
  if (next != id::crc || !readSevenZipDigests(c, count, &defined, &crcs) || !expectId(c, id::end)) {
    return failParse(failure, "Bad pack info");
  }
  return true;
}

// Returns false without a message, and readCodersInfo supplies one; each folder gets one size per
// output stream of its coders, in folder order.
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
  // readSevenZipDigests fills both vectors to folders.size() entries, so the indexing below stays
  // in range; it refuses a count of zero.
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
  // Folders use the packed streams in order, so each folder's first one is the sum of those named
  // by the folders before it.
  std::uint64_t packIndex = 0;
  for (SevenZipFolder& f : s->folders) {
    if (!parseSevenZipFolder(c, &f)) return failParse(failure, "Bad folder");
    f.firstPackStream = static_cast<std::size_t>(packIndex);
    packIndex += f.packedStreams.size();
  }
  if (!readUnpackSizes(c, s)) return failParse(failure, "Bad coders info");
  // Checked against the pack info read earlier; without pack info, packSizes is empty, so any
  // folder that names a packed stream fails here.
  if (packIndex > s->packSizes.size()) return failParse(failure, "Folders name missing packed streams");
  return true;
}

}  // namespace

// The three sections are each optional but must come in this order, followed by end: a repeated or
// out-of-order id reaches the final check and fails.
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
