// One folder of a 7z header: its coders, how their streams are bound, and
// which of their inputs are the packed streams; and the folder's size.
#include "archive/sevenzip_parse.h"

namespace {

// Streams of one coder: BCJ2 has four inputs, no method of 7-Zip has more.
constexpr std::uint64_t coderStreamLimit = 32;
constexpr std::uint64_t coderLimit = 4;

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

}  // namespace

bool parseSevenZipFolder(SevenZipCursor* c, SevenZipFolder* f) {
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


std::uint64_t SevenZipFolder::size() const {
  for (std::size_t n = outStreams; n-- > 0;) {
    bool bound = false;
    for (const SevenZipBindPair& pair : bindPairs) bound = bound || pair.out == n;
    if (!bound) return n < unpackSizes.size() ? unpackSizes[n] : 0;
  }
  return 0;
}
