// libFuzzer target for the ZIP reader: the input is opened as an archive in
// memory, where libFuzzer holds it in a block of exactly its length (so a
// read past the archive's end is caught), listed, and every member of a
// plausible size is read into a buffer of exactly its stated size (so any
// overrun is caught). The reader writes nothing, so a failure must describe
// its problem, and a success must not.
//
// The same bytes are read a second time through a stream, as from a file:
// there zlib alone inflates each member piece by piece, while in memory a
// member may go through libdeflate in one call. Every call must end the same
// on both, with the same problem and the same bytes, so that the quick path
// never changes what a damaged archive gives. The one difference allowed is
// a stream only libdeflate takes (codes the format reserves) whose bytes
// match the CRC-32 the directory states.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "archive/zip_reader.h"
#include "core/byte_source.h"
#include "core/crc32.h"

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

void same(ZipStatus a, const ZipProblem& pa, ZipStatus b, const ZipProblem& pb) {
  if (a != b || pa.hint != pb.hint) __builtin_trap();
  if ((pa.message == nullptr) != (pb.message == nullptr)) __builtin_trap();
  if (pa.message != nullptr && std::strcmp(pa.message, pb.message) != 0) __builtin_trap();
}

bool onlyLibdeflateTakes(ZipStatus memory, ZipStatus stream, const ZipEntry* entry, const unsigned char* bytes) {
  return memory == ZipStatus::Ok && stream == ZipStatus::Damaged &&
         crc32Of(bytes, entry->uncompressedSize) == entry->crc32;
}

void readMember(ZipArchive* memory, const ZipEntry* m, ZipArchive* stream, const ZipEntry* s) {
  std::vector<unsigned char> whole(m->uncompressedSize), pieces(s->uncompressedSize);
  ZipProblem pm, ps;
  ZipStatus a = zipReadEntry(m, memory, whole.data(), &pm);
  ZipStatus b = zipReadEntry(s, stream, pieces.data(), &ps);
  check(a, pm);
  check(b, ps);
  if (onlyLibdeflateTakes(a, b, m, whole.data())) return;
  same(a, pm, b, ps);
  if (a == ZipStatus::Ok && whole != pieces) __builtin_trap();
}

void listBoth(ZipArchive* memory, ZipArchive* stream) {
  const ZipEntry* m = nullptr;
  const ZipEntry* s = nullptr;
  for (;;) {
    ZipProblem pm, ps;
    ZipStatus a = zipNextEntry(memory, &m, &pm);
    ZipStatus b = zipNextEntry(stream, &s, &ps);
    check(a, pm);
    same(a, pm, b, ps);
    if (a != ZipStatus::Ok) return;
    if (m->uncompressedSize <= largestMember) readMember(memory, m, stream, s);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ZipArchive* memory = nullptr;
  ZipProblem problem;
  ZipStatus opened = zipOpen(ByteSource::inMemory(data, size), &memory, &problem);
  check(opened, problem);
  FILE* file = size > 0 ? fmemopen(const_cast<std::uint8_t*>(data), size, "rb") : nullptr;
  ZipArchive* stream = nullptr;
  ZipProblem streamProblem;
  if (file != nullptr) same(opened, problem, zipOpen(ByteSource::ofFile(file, size), &stream, &streamProblem),
                            streamProblem);
  if (memory != nullptr && stream != nullptr) listBoth(memory, stream);
  zipClose(memory);
  zipClose(stream);
  if (file != nullptr) std::fclose(file);
  return 0;
}
