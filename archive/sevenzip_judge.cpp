// Judging a folder before libarchive decodes it. libarchive's setup of a
// folder takes one main coder, or a main coder with one filter behind it
// (any filter behind LZMA and LZMA2, only BCJ and BCJ2 behind the others),
// or one of the two forms of BCJ2 that 7-Zip writes; it fails on anything
// else, which is reported here as unsupported, by name; so are the
// arrangements it sets up but cannot decode.
#include "archive/sevenzip_limits.h"
#include "archive/sevenzip_methods.h"

namespace {

bool isLzma(const SevenZipCoder& c) { return c.id == sevenZipLzmaId || c.id == sevenZipLzma2Id; }

// The unit a branch filter converts: liblzma keeps back a last incomplete
// one until the stream before it ends. libarchive puts these filters behind
// a raw LZMA decoder, which never sees the end of a stream without an end
// marker (7-Zip writes none), so a folder whose size is not a whole number
// of units fails; ARMT always keeps back its last two bytes. 0: no unit.
std::uint64_t heldBackUnit(std::uint64_t filter) {
  switch (filter) {
    case 0x03030501: case 0x03030205: case 0x03030805: return 4;  // ARM, PPC, SPARC
    case 0x03030401: return 16;                                     // IA64
    case 0x03030701: return UINT64_MAX;                             // ARMT
    default: return 0;
  }
}

// The filter behind a main coder. libarchive 3.6 sets up BCJ behind PPMd
// but fails on every such archive 7-Zip writes, as bsdtar shows.
bool filterFits(const SevenZipFolder& f, const SevenZipCoder& main, const SevenZipCoder& filter) {
  if (filter.id == sevenZipBcjId) return main.id != sevenZipPpmdId;
  if (filter.id == sevenZipBcj2Id) return true;
  if (!isLzma(main) || !sevenZipIsLzmaFilter(filter)) return false;
  if (filter.id == sevenZipDeltaId) return filter.properties.size() == 1;
  std::uint64_t unit = heldBackUnit(filter.id);
  return main.id == sevenZipLzma2Id || unit == 0 || (unit != UINT64_MAX && f.size() % unit == 0);
}

// Every main coder of the folder within the memory limit.
SevenZipStatus judgeMainCoders(const SevenZipFolder& f, SevenZipProblem* problem) {
  for (const SevenZipCoder& coder : f.coders) {
    if (!sevenZipIsMainCoder(coder)) continue;
    SevenZipStatus status = sevenZipJudgeCoderMemory(coder, problem);
    if (status != SevenZipStatus::Ok) return status;
  }
  return SevenZipStatus::Ok;
}

// libarchive reads BCJ2's three side streams whole, each into a buffer of
// its packed size or, for the streams that coders unpack, its unpacked size.
SevenZipStatus judgeBcj2Streams(const SevenZipStreams& s, const SevenZipFolder& f, SevenZipProblem* problem) {
  std::uint64_t total = 0;
  for (std::size_t i = 1; i < f.packedStreams.size(); ++i) {
    std::size_t pack = f.firstPackStream + i;
    std::uint64_t size = pack < s.packSizes.size() ? s.packSizes[pack] : 0;
    if (size > sevenZipBcj2StreamsLimit - total) return sevenZipFailed(problem, SevenZipStatus::TooMuchMemory, "BCJ2 streams too large");
    total += size;
  }
  for (std::size_t i = 0; i < 2 && f.coders.size() == 4; ++i) {
    if (f.unpackSizes[i] > sevenZipBcj2StreamsLimit - total) return sevenZipFailed(problem, SevenZipStatus::TooMuchMemory, "BCJ2 streams too large");
    total += f.unpackSizes[i];
  }
  return SevenZipStatus::Ok;
}

// The two forms: BCJ2 behind one main coder with four packed streams, or
// BCJ2 as the fourth of four coders, its three inputs from the others (two
// of them Copy unless the bindings are those 7-Zip's own tools write).
bool bcj2FormFits(const SevenZipFolder& f) {
  if (f.packedStreams.size() != 4) return false;
  const std::vector<SevenZipCoder>& c = f.coders;
  if (c.size() == 2) return c[1].id == sevenZipBcj2Id && sevenZipIsMainCoder(c[0]) && f.inStreams == 5 && f.outStreams == 2;
  if (c.size() != 4 || c[3].id != sevenZipBcj2Id || f.inStreams != 7 || f.outStreams != 4) return false;
  for (std::size_t i = 0; i < 3; ++i) {
    if (!sevenZipIsMainCoder(c[i])) return false;
  }
  if (f.bindPairs[0].in == 5) return true;
  int copies = 0;
  for (std::size_t i = 0; i < 3; ++i) copies += c[i].id == sevenZipCopyId;
  return copies >= 2;
}

}  // namespace

SevenZipStatus judgeSevenZipFolder(const SevenZipStreams& s, const SevenZipFolder& f, SevenZipProblem* problem) {
  *problem = SevenZipProblem();
  int bcj2 = 0;
  for (const SevenZipCoder& coder : f.coders) {
    if (sevenZipIsEncryption(coder)) return sevenZipFailed(problem, SevenZipStatus::Encrypted, "Encrypted data");
    bcj2 += coder.id == sevenZipBcj2Id;
  }
  if (bcj2 > 0) {
    if (bcj2 > 1 || !bcj2FormFits(f)) return sevenZipUnsupported(f, nullptr, problem);
    SevenZipStatus status = judgeMainCoders(f, problem);
    return status != SevenZipStatus::Ok ? status : judgeBcj2Streams(s, f, problem);
  }
  if (f.coders.size() > 2) return sevenZipUnsupported(f, nullptr, problem);
  if (!sevenZipIsMainCoder(f.coders[0])) return sevenZipUnsupported(f, &f.coders[0], problem);
  if (f.coders.size() == 2 && !filterFits(f, f.coders[0], f.coders[1])) {
    bool known = sevenZipIsMainCoder(f.coders[1]) || sevenZipIsLzmaFilter(f.coders[1]);
    return sevenZipUnsupported(f, known ? nullptr : &f.coders[1], problem);
  }
  return judgeMainCoders(f, problem);
}

SevenZipStatus judgeSevenZipHeaderFolder(const SevenZipFolder& f, SevenZipProblem* problem) {
  *problem = SevenZipProblem();
  for (const SevenZipCoder& coder : f.coders) {
    if (sevenZipIsEncryption(coder)) return sevenZipFailed(problem, SevenZipStatus::Encrypted, "Encrypted headers");
  }
  const SevenZipCoder& only = f.coders[0];
  bool decodable = f.coders.size() == 1 && (only.id == sevenZipCopyId || isLzma(only));
  if (!decodable) return sevenZipUnsupported(f, nullptr, problem);
  return sevenZipJudgeCoderMemory(only, problem);
}
