// libFuzzer target for the ZIP reader: the input is opened as an archive in
// memory, where libFuzzer holds it in a block of exactly its length (so a
// read past the archive's end is caught), listed, and every member of a
// plausible size is read into a buffer of exactly its stated size (so any
// overrun is caught). The reader writes nothing, so a failure must describe
// its problem, and a success must not.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "archive/zip_reader.h"
#include "core/byte_source.h"

namespace {

constexpr std::uint32_t largestMember = 148608;

// Only memory running out, the end of the directory and a call without a
// handle go without a message.
void check(ZipStatus status, const ZipProblem& problem) {
  bool quietFailure = status == ZipStatus::NoMemory || status == ZipStatus::Unreadable;
  if (status == ZipStatus::Ok || status == ZipStatus::End) {
    if (problem.message != nullptr) __builtin_trap();
  } else if (problem.message == nullptr && !quietFailure) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ZipArchive* archive = nullptr;
  ZipProblem problem;
  check(zipOpen(ByteSource::inMemory(data, size), &archive, &problem), problem);
  if (archive == nullptr) return 0;
  const ZipEntry* entry = nullptr;
  ZipStatus status;
  while ((status = zipNextEntry(archive, &entry, &problem)) == ZipStatus::Ok) {
    check(status, problem);
    if (entry->uncompressedSize > largestMember) continue;
    std::vector<unsigned char> member(entry->uncompressedSize);
    check(zipReadEntry(entry, archive, member.data(), &problem), problem);
  }
  check(status, problem);
  zipClose(archive);
  return 0;
}
