// Hostile RAR 2.9 and RAR5 archives, held in memory, through the header walk
// and libarchive: the listing and the pass must end, stay in bounds, hand
// every wanted member over exactly once with bytes of its listed size, and
// free everything. The input is split into volumes at every "Rar!" signature
// after the first, so that sets of volumes are fuzzed too.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "archive/libarchive_rar.h"

namespace {

class Checker : public ArchiveMemberSink {
 public:
  explicit Checker(std::size_t count) : takes(count, 0) {}
  bool wants(std::size_t, const ArchiveMember&) override { return true; }
  void take(std::size_t index, const ArchiveMember& member, const unsigned char* data,
            const ArchiveProblem& problem) override {
    if (index >= takes.size() || ++takes[index] != 1) __builtin_trap();
    if (problem.ok() != (data != nullptr) || (!problem.ok() && problem.text.empty())) __builtin_trap();
    // The bytes handed over are readable to their end.
    if (data != nullptr && member.size > 0) touched = data[0] ^ data[member.size - 1];
  }
  std::vector<int> takes;
  volatile unsigned char touched = 0;
};

}  // namespace

// As the program does at its start.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setArchiveNameLocale();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<ByteSource> volumes;
  std::size_t start = 0;
  for (std::size_t at = 1; at + 4 <= size; ++at) {
    if (std::memcmp(data + at, "Rar!", 4) == 0) {
      volumes.push_back(ByteSource::inMemory(data + start, at - start));
      start = at;
    }
  }
  volumes.push_back(ByteSource::inMemory(data + start, size - start));
  std::unique_ptr<ArchiveReader> reader = openLibarchiveRar(volumes);
  Checker checker(reader->members().size());
  reader->readMembers(1u << 20, checker);
  for (std::size_t i = 0; i < checker.takes.size(); ++i) {
    if (!reader->members()[i].folder && checker.takes[i] != 1) __builtin_trap();
  }
  return 0;
}
