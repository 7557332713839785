// SubStreamsInfo of a 7z header: how many files' data each folder holds,
// their sizes and CRCs; and the digests shared with the other parts.
#include <cstdint>
#include <vector>

#include "archive/sevenzip_parse.h"

namespace {

bool readStreamCounts(SevenZipCursor* c, SevenZipStreams* s, std::uint64_t* total, SevenZipFailure* failure) {
  *total = 0;
  for (SevenZipFolder& f : s->folders) {
    if (!c->number(&f.unpackStreams) || f.unpackStreams > sevenZipCountLimit) {
      return failParse(failure, "Bad stream counts");
    }
    *total += f.unpackStreams;
  }
  // Each stream but a folder's last takes a byte of the header for its size.
  if (*total > c->left() + s->folders.size()) return failParse(failure, "Bad stream counts");
  return addTableItems(*total, sevenZipStreamTableBytes, &s->tableBytes, failure);
}

// Without sizes each folder holds one stream at most; with them, the last
// stream of a folder is what the others leave of it.
bool readStreamSizes(SevenZipCursor* c, SevenZipStreams* s, bool sized, SevenZipFailure* failure) {
  for (const SevenZipFolder& f : s->folders) {
    if (f.unpackStreams == 0) continue;
    if (!sized && f.unpackStreams > 1) return failParse(failure, "Stream sizes missing");
    std::uint64_t sum = 0;
    for (std::uint64_t i = 1; sized && i < f.unpackStreams; ++i) {
      std::uint64_t size = 0;
      if (!c->number(&size) || size > f.size() - sum) return failParse(failure, "Bad stream sizes");
      sum += size;
      s->streamSizes.push_back(size);
    }
    s->streamSizes.push_back(f.size() - sum);
  }
  return true;
}

// libarchive takes a stream's CRC only from this list; a folder of one
// stream whose own CRC is known is left out of it.
bool readStreamDigests(SevenZipCursor* c, SevenZipStreams* s, SevenZipFailure* failure) {
  std::size_t listed = 0;
  for (const SevenZipFolder& f : s->folders) {
    if (f.unpackStreams != 1 || !f.crcDefined) listed += static_cast<std::size_t>(f.unpackStreams);
  }
  std::vector<unsigned char> defined;
  std::vector<std::uint32_t> crcs;
  if (!readSevenZipDigests(c, listed, &defined, &crcs)) return failParse(failure, "Bad stream CRCs");
  std::size_t stream = 0;
  std::size_t from = 0;
  for (const SevenZipFolder& f : s->folders) {
    if (f.unpackStreams == 1 && f.crcDefined) {
      s->streamCrcDefined[stream] = 1;
      s->streamCrcs[stream++] = f.crc;
      continue;
    }
    for (std::uint64_t i = 0; i < f.unpackStreams; ++i, ++from) {
      s->streamCrcDefined[stream] = defined[from];
      s->streamCrcs[stream++] = crcs[from];
    }
  }
  return true;
}

}  // namespace

bool readSevenZipDigests(SevenZipCursor* c, std::size_t count, std::vector<unsigned char>* defined,
                         std::vector<std::uint32_t>* crcs) {
  unsigned char all = 0;
  if (count == 0 || count / 8 > c->left() || !c->byte(&all)) return false;
  defined->assign(count, 1);
  if (all == 0 && !c->bits(count, defined->data())) return false;
  crcs->assign(count, 0);
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char* p = nullptr;
    if (!(*defined)[i]) continue;
    if (!c->take(4, &p)) return false;
    (*crcs)[i] = p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
  }
  return true;
}

bool parseSevenZipSubStreams(SevenZipCursor* c, SevenZipStreams* s, SevenZipFailure* failure) {
  unsigned char type = 0;
  if (!c->byte(&type)) return failParse(failure, "Bad substreams info");
  std::uint64_t total = s->folders.size();
  if (type == id::numUnpackStream) {
    if (!readStreamCounts(c, s, &total, failure)) return false;
    if (!c->byte(&type)) return failParse(failure, "Bad substreams info");
  }
  s->streamSizes.reserve(total);
  if (!readStreamSizes(c, s, type == id::size, failure)) return false;
  if (type == id::size && !c->byte(&type)) return failParse(failure, "Bad substreams info");
  s->streamCrcs.assign(s->streamSizes.size(), 0);
  s->streamCrcDefined.assign(s->streamSizes.size(), 0);
  if (type == id::crc) {
    if (!readStreamDigests(c, s, failure)) return false;
    if (!c->byte(&type)) return failParse(failure, "Bad substreams info");
  }
  if (type != id::end) return failParse(failure, "Bad substreams info");
  return true;
}
