// The one-pass extraction. Wanted members are read in archive order from
// one libarchive pass, so a solid folder is decoded once. To reach a member
// behind data nobody wants, the pass goes on (libarchive decodes what it
// skips) only while that costs less than a new pass, which skips whole
// folders without decoding them but reads the header again and walks the
// members up to the wanted one: so a non-solid archive's large unwanted
// members are never decoded, while a few small ones between wanted members
// are decoded rather than paid for with a new pass each.
#include <cstdlib>
#include <new>

#include "archive/sevenzip_pass.h"
#include "core/crc32.h"

namespace {

// What a new pass costs, in bytes of decoding: a fixed part, the header,
// and each member header walked.
constexpr std::uint64_t passCost = 64u << 10;
constexpr std::uint64_t memberHeaderCost = 128;

struct Extraction {
  SevenZipArchive* archive = nullptr;
  SevenZipPass* pass = nullptr;         // null until needed, and after a failed start
  std::vector<unsigned char> brokenAt;  // folders whose decoding failed
  // A new pass could not reach a member's header: libarchive cannot read
  // the archive, and every further pass would fail the same way.
  bool hopeless = false;
  SevenZipProblem hopelessProblem;
};

// Whether the current pass should be replaced by a new one to reach member
// index: it cannot go on, or going on would decode a folder libarchive
// cannot decode or more unwanted data than a new pass costs.
bool needsNewPass(const Extraction& x, std::size_t index) {
  const SevenZipPass* p = x.pass;
  if (p == nullptr || p->broken || p->nextEntry > index) return true;
  if (!p->started) return false;
  const SevenZipLayout& layout = x.archive->layout;
  std::size_t target = layout.places[index].folder;
  if (target == p->folder) return false;
  const std::vector<SevenZipFolder>& folders = layout.streams.folders;
  std::uint64_t skipped = folders[p->folder].size() - p->offset;
  for (std::size_t f = p->folder + 1; f < target; ++f) {
    // libarchive goes on to the next folder in order, also to one that
    // holds no member's data; only a new pass jumps to the right one.
    if (x.archive->folderStatus[f] != SevenZipStatus::Ok || folders[f].unpackStreams == 0) return true;
    skipped += folders[f].size();
  }
  return skipped > passCost + layout.headerSize + memberHeaderCost * index;
}

SevenZipStatus reachMember(Extraction* x, std::size_t index, bool newPass, SevenZipProblem* problem) {
  if (newPass) {
    if (x->pass != nullptr) endSevenZipPass(x->pass);
    delete x->pass;
    x->pass = new (std::nothrow) SevenZipPass;
    bool outOfMemory = x->pass == nullptr;
    if (x->pass == nullptr || !startSevenZipPass(x->pass, x->archive, &outOfMemory)) {
      if (x->pass != nullptr) endSevenZipPass(x->pass);
      delete x->pass;
      x->pass = nullptr;
      problem->message = outOfMemory ? "Out of memory" : "Cannot start decoding";
      return outOfMemory ? SevenZipStatus::NoMemory : SevenZipStatus::Damaged;
    }
  }
  return advanceSevenZipPass(x->pass, index, problem);
}

// The checks made without decoding: the folder's verdict, an earlier
// failure in the same folder, the caller's size limit.
SevenZipStatus judgeMember(const Extraction& x, std::size_t index, std::uint64_t maxSize, SevenZipProblem* problem) {
  std::size_t folder = x.archive->layout.places[index].folder;
  if (x.archive->folderStatus[folder] != SevenZipStatus::Ok) {
    *problem = x.archive->folderProblem[folder];
    return x.archive->folderStatus[folder];
  }
  if (x.brokenAt[folder]) {
    problem->message = "Data error earlier in the block";
    return SevenZipStatus::Damaged;
  }
  if (x.archive->layout.members[index].size > maxSize) {
    problem->message = "Member too large";
    return SevenZipStatus::TooLarge;
  }
  return SevenZipStatus::Ok;
}

// Reaches the member's header, with a new pass when the current one fails
// on the way (a folder skipped may be what failed).
SevenZipStatus reachHeader(Extraction* x, std::size_t index, SevenZipProblem* problem) {
  bool newPass = needsNewPass(*x, index);
  SevenZipStatus status = reachMember(x, index, newPass, problem);
  if (status != SevenZipStatus::Ok && !newPass && x->pass->broken) {
    newPass = true;
    status = reachMember(x, index, newPass, problem);
  }
  if (status != SevenZipStatus::Ok && newPass && status != SevenZipStatus::NoMemory &&
      (x->pass == nullptr || x->pass->broken)) {
    x->hopeless = true;
    x->hopelessProblem = *problem;
  }
  return status;
}

SevenZipStatus extractMember(Extraction* x, std::size_t index, unsigned char* dest, SevenZipProblem* problem) {
  if (x->hopeless) {
    *problem = x->hopelessProblem;
    return SevenZipStatus::Damaged;
  }
  SevenZipStatus status = reachHeader(x, index, problem);
  if (status != SevenZipStatus::Ok) return status;
  status = readSevenZipMemberData(x->pass, index, dest, problem);
  const SevenZipMember& m = x->archive->layout.members[index];
  std::size_t folder = x->archive->layout.places[index].folder;
  if (x->pass->broken && status != SevenZipStatus::NoMemory) x->brokenAt[folder] = 1;
  // libarchive has checked the CRC it parsed; this checks the one the
  // listing gave, so that nothing the caller is handed can differ from it.
  // libdeflate's CRC-32 (core/crc32.h) costs a fraction of zlib's, which
  // matters in an archive of many images.
  if (status == SevenZipStatus::Ok && m.hasCrc &&
      crc32Of(dest, m.size) != m.crc) {
    problem->message = "CRC error";
    status = SevenZipStatus::CrcMismatch;
  }
  return status;
}

void offerMember(Extraction* x, std::size_t index, std::uint64_t maxSize, const SevenZipMemberSink& sink) {
  SevenZipProblem problem;
  SevenZipStatus status = judgeMember(*x, index, maxSize, &problem);
  const std::uint64_t size = x->archive->layout.members[index].size;
  unsigned char* data = nullptr;
  if (status == SevenZipStatus::Ok) {
    data = static_cast<unsigned char*>(std::malloc(size > 0 ? static_cast<std::size_t>(size) : 1));
    if (data == nullptr) {
      problem.message = "Out of memory";
      status = SevenZipStatus::NoMemory;
    } else {
      status = extractMember(x, index, data, &problem);
    }
  }
  sink.take(sink.context, index, status, status == SevenZipStatus::Ok ? data : nullptr, problem);
  std::free(data);
}

}  // namespace

void sevenZipExtractMembers(SevenZipArchive* archive, std::uint64_t maxSize, const SevenZipMemberSink& sink) {
  Extraction x;
  x.archive = archive;
  const std::vector<SevenZipMember>& members = archive->layout.members;
  x.brokenAt.assign(archive->layout.streams.folders.size(), 0);
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (!members[i].hasData || members[i].link || !sink.wants(sink.context, i, members[i])) continue;
    offerMember(&x, i, maxSize, sink);
  }
  if (x.pass != nullptr) endSevenZipPass(x.pass);
  delete x.pass;
}
