// The reader's entry points: opening from memory or a FILE*, the listing,
// closing. The header's own containers are vectors: memory that runs out
// while they grow ends the opening as NoMemory.
#include <cstdio>
#include <new>

#include "archive/sevenzip_archive.h"
#include "archive/sevenzip_methods.h"

namespace {

SevenZipStatus fail(SevenZipProblem* problem, SevenZipStatus status, const char* message) {
  if (problem == nullptr) return status;
  *problem = SevenZipProblem();
  return sevenZipFailed(problem, status, message);
}

// Every open goes through here: vectors that cannot grow end it as NoMemory.
SevenZipStatus finishOpen(SevenZipArchive* a, SevenZipArchive** archive, SevenZipProblem* problem) {
  SevenZipProblem local;
  if (problem == nullptr) problem = &local;
  *problem = SevenZipProblem();
  SevenZipStatus status;
  try {
    status = openSevenZipArchive(a, problem);
  } catch (const std::bad_alloc&) {
    status = fail(problem, SevenZipStatus::NoMemory, "Out of memory");
  }
  if (status != SevenZipStatus::Ok) {
    delete a;
    a = nullptr;
  }
  *archive = a;
  return status;
}

}  // namespace

SevenZipStatus sevenZipOpenMemory(const unsigned char* bytes, std::size_t size, SevenZipArchive** archive,
                                  SevenZipProblem* problem) {
  *archive = nullptr;
  auto* a = new (std::nothrow) SevenZipArchive;
  if (a == nullptr) return fail(problem, SevenZipStatus::NoMemory, "Out of memory");
  a->bytes = bytes;
  a->size = size;
  return finishOpen(a, archive, problem);
}

SevenZipStatus sevenZipOpenFile(FILE* file, SevenZipArchive** archive, SevenZipProblem* problem) {
  *archive = nullptr;
  auto* a = new (std::nothrow) SevenZipArchive;
  if (a == nullptr) return fail(problem, SevenZipStatus::NoMemory, "Out of memory");
  a->file = file;
  long length = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
  if (length < 0) {
    delete a;
    return fail(problem, SevenZipStatus::Unreadable, "Get file size");
  }
  a->size = static_cast<std::uint64_t>(length);
  return finishOpen(a, archive, problem);
}

std::size_t sevenZipMemberCount(const SevenZipArchive* archive) { return archive->layout.members.size(); }

const SevenZipMember& sevenZipMember(const SevenZipArchive* archive, std::size_t index) {
  return archive->layout.members[index];
}

const char* sevenZipListingFlaw(const SevenZipArchive* archive) {
  return archive->headerEnd == archive->size ? nullptr : "Bytes behind the archive's header";
}

void sevenZipClose(SevenZipArchive* archive) { delete archive; }
