// libFuzzer target for the 7z reader: the input is listed and every member
// read in one pass with the image size limit the program uses, from memory.
// A second reading gets the input with its start header's two CRCs made
// right (when it has one), so that mutations of the header reach libarchive
// instead of stopping at the CRC check; a third reads that from a FILE*. No
// crash, hang, out-of-bounds access or unbounded allocation; each wanted
// member is taken once, in order, with exactly its listed size of bytes on
// success and none on failure; a listing with a problem is never complete.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "archive/libarchive_7z.h"
#include "archive/libarchive_rar.h"

namespace {

constexpr std::uint64_t imageLimit = (8u << 20) + 128;

class Checker : public ArchiveMemberSink {
 public:
  explicit Checker(std::size_t count) : takes(count, 0) {}
  bool wants(std::size_t, const ArchiveMember&) override { return true; }
  void take(std::size_t index, const ArchiveMember& member, const unsigned char* data,
            const ArchiveProblem& problem) override {
    if (index >= takes.size() || index < next || ++takes[index] != 1) __builtin_trap();
    next = index + 1;
    if (problem.ok() != (data != nullptr) || (!problem.ok() && problem.text.empty())) __builtin_trap();
    if (data != nullptr && member.size > imageLimit) __builtin_trap();
    // The bytes handed over are readable to their end.
    if (data != nullptr && member.size > 0) touched = data[0] ^ data[member.size - 1];
  }
  std::vector<int> takes;
  std::size_t next = 0;
  volatile unsigned char touched = 0;
};

void readAll(const ByteSource& bytes) {
  std::unique_ptr<ArchiveReader> reader = openLibarchive7z(bytes);
  if (reader->complete() && !reader->problem().ok()) __builtin_trap();
  Checker checker(reader->members().size());
  reader->readMembers(imageLimit, checker);
  for (std::size_t i = 0; i < checker.takes.size(); ++i) {
    if (!reader->members()[i].folder && checker.takes[i] != 1) __builtin_trap();
  }
}

void readMemory(const std::string& bytes) {
  readAll(ByteSource::inMemory(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
}

void readFile(std::string bytes) {
  FILE* file = fmemopen(&bytes[0], bytes.size(), "rb");
  if (file == nullptr) return;
  readAll(ByteSource::ofFile(file, bytes.size()));
  std::fclose(file);
}

void putLe32(std::string* b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<char>(v >> (8 * i));
}

std::uint64_t le64(const std::string& b, std::size_t at) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

// The header's CRC where the header lies within the input, then the start
// header's own.
bool fixCrcs(std::string* b) {
  if (b->size() < 32) return false;
  std::uint64_t offset = le64(*b, 12);
  std::uint64_t size = le64(*b, 20);
  if (offset <= b->size() - 32 && size <= b->size() - 32 - offset) {
    const auto* header = reinterpret_cast<const Bytef*>(b->data() + 32 + offset);
    putLe32(b, 28, static_cast<std::uint32_t>(crc32(0L, header, static_cast<uInt>(size))));
  }
  putLe32(b, 8, static_cast<std::uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(b->data() + 12), 20)));
  return true;
}

}  // namespace

// As the program does at its start.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setArchiveNameLocale();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  readMemory(bytes);
  if (fixCrcs(&bytes)) {
    readMemory(bytes);
    readFile(bytes);
  }
  return 0;
}
