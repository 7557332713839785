// Finding the end-of-central-directory record: windows at the end of the
// archive, starting at 2048 bytes and doubling; read from a file, looked at
// in place in memory.
#include "archive/zip_end_record.h"

#include "archive/source_bytes.h"
#include "core/file_bytes.h"

namespace {

constexpr std::size_t endRecordSize = 22;  // a record without a comment
constexpr std::size_t firstWindow = 2048;
// The record's comment is at most 65535 bytes, so a record that exists lies
// within the last 65557 bytes; this window covers that and bounds the memory
// a large non-ZIP file can make the search take.
constexpr std::size_t lastWindow = 131072;

// Where the record's fields stand.
constexpr std::size_t thisDiskAt = 4;
constexpr std::size_t directoryDiskAt = 6;
constexpr std::size_t entriesOnDiskAt = 8;
constexpr std::size_t totalEntriesAt = 10;
constexpr std::size_t directorySizeAt = 12;
constexpr std::size_t directoryOffsetAt = 16;
constexpr std::size_t commentLengthAt = 20;

bool isEndSignature(const unsigned char* p) {
  return p[0] == 0x50 && p[1] == 0x4B && p[2] == 0x05 && p[3] == 0x06;
}

// Where the signature lies in the window, nearest the file's end first.
bool findSignature(const unsigned char* window, std::size_t size, std::size_t* found) {
  for (std::size_t pos = size - endRecordSize + 1; pos-- > 0;) {
    if (isEndSignature(window + pos)) {
      *found = pos;
      return true;
    }
  }
  return false;
}

void parseRecord(const unsigned char* p, ZipEndRecord* end) {
  end->thisDisk = readLe16(p + thisDiskAt);
  end->directoryDisk = readLe16(p + directoryDiskAt);
  end->entriesOnDisk = readLe16(p + entriesOnDiskAt);
  end->totalEntries = readLe16(p + totalEntriesAt);
  end->directorySize = readLe32(p + directorySizeAt);
  end->directoryOffset = readLe32(p + directoryOffsetAt);
  end->commentLength = readLe16(p + commentLengthAt);
}

}  // namespace

// A failed read or allocation ends the search at once; only a window
// without the signature makes it try a larger one.
bool zipFindEndRecord(ZipArchive* archive) {
  const std::uint64_t length = archive->source.size();
  for (std::size_t window = firstWindow;; window *= 2) {
    if (window > length) window = static_cast<std::size_t>(length);
    if (window < endRecordSize) return false;
    SourceBytes bytes;
    if (bytes.take(archive->source, length - window, window) != SourceBytes::Outcome::Taken) return false;
    std::size_t pos = 0;
    if (findSignature(bytes.data(), window, &pos)) {
      parseRecord(bytes.data() + pos, &archive->end);
      return true;
    }
    if (window == length || window >= lastWindow) return false;
  }
}
