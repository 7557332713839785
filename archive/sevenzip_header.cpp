// The unpacked 7z header as a whole, and the pairing of its files with the
// folders' streams in the order libarchive pairs them.
#include "archive/sevenzip_parse.h"

namespace {

constexpr std::uint32_t modeTypeMask = 0170000;
constexpr std::uint32_t modeLink = 0120000;

// libarchive skips archive properties by reading a number behind each
// id without skipping the bytes it counts; 7-Zip writes none. Only an empty
// list reads the same both ways.
bool readArchiveProperties(SevenZipCursor* c) {
  unsigned char type = 0;
  return c->byte(&type) && type == id::end;
}

// The folder that the next stream comes from: the first one from `folder`
// on that holds any.
bool nextFolderWithStreams(const SevenZipStreams& s, std::size_t* folder) {
  while (*folder < s.folders.size() && s.folders[*folder].unpackStreams == 0) ++*folder;
  return *folder < s.folders.size();
}

}  // namespace

bool placeSevenZipMembers(SevenZipLayout* layout, SevenZipFailure* failure) {
  const SevenZipStreams& s = layout->streams;
  layout->places.assign(layout->members.size(), SevenZipPlace{sevenZipNoFolder, 0});
  std::size_t stream = 0;
  std::size_t folder = 0;
  std::uint64_t inFolder = 0;
  std::uint64_t offset = 0;
  for (std::size_t i = 0; i < layout->members.size(); ++i) {
    SevenZipMember& m = layout->members[i];
    if (!m.hasData) continue;
    if (stream >= s.streamSizes.size()) return failParse(failure, "More files than streams");
    if (inFolder == 0 && !nextFolderWithStreams(s, &folder)) return failParse(failure, "More files than folders");
    m.size = s.streamSizes[stream];
    m.hasCrc = s.streamCrcDefined[stream] != 0;
    m.crc = s.streamCrcs[stream];
    const SevenZipFolder& f = s.folders[folder];
    if (f.unpackStreams == 1 && f.crcDefined) {
      m.hasCrc = true;
      m.crc = f.crc;
    }
    m.link = (layout->attributes[i] >> 16 & modeTypeMask) == modeLink;
    if (m.link && m.size > sevenZipLinkTargetLimit) {
      return failParse(failure, "Link target too large", SevenZipStatus::TooMuchMemory);
    }
    layout->places[i] = SevenZipPlace{folder, offset};
    offset += m.size;
    ++stream;
    if (++inFolder >= f.unpackStreams) {
      ++folder;
      inFolder = 0;
      offset = 0;
    }
  }
  return true;
}

bool parseSevenZipHeader(const unsigned char* bytes, std::size_t size, std::uint64_t headerOffset,
                         SevenZipLayout* layout, SevenZipFailure* failure) {
  SevenZipCursor c(bytes, size);
  layout->headerSize = size;
  unsigned char next = 0;
  if (!expectId(&c, id::header) || !c.byte(&next)) return failParse(failure, "Bad header");
  if (next == id::archiveProperties) {
    if (!readArchiveProperties(&c) || !c.byte(&next)) return failParse(failure, "Bad archive properties");
  }
  if (next == id::mainStreams) {
    if (!parseSevenZipStreams(&c, headerOffset, &layout->streams, failure)) return false;
    if (!c.byte(&next)) return failParse(failure, "Bad header");
  }
  if (next == id::filesInfo) {
    if (!parseSevenZipFiles(&c, layout, failure)) return false;
    if (!c.byte(&next)) return failParse(failure, "Bad header");
  }
  // libarchive's CRC covers the bytes it read, 7-Zip's the whole header.
  if (next != id::end || c.left() != 0) return failParse(failure, "Bad header");
  // libarchive keeps the header's pieces in buffers of its own too.
  if (!addTableItems(2, size, &layout->streams.tableBytes, failure)) return false;
  return placeSevenZipMembers(layout, failure);
}
