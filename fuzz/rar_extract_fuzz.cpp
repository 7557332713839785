// Lists a hostile archive and extracts its members with the image size
// limit the program uses, as the program does: every member in one pass (list
// and scan runs) and the first one by name (the rename pass). No crash, hang,
// out-of-bounds access or growth past the buffers, and a failure never hands
// back a block.
#include <cstdint>
#include <string>
#include <cstdlib>

#include "archive/rar_reader.h"
#include "fuzz_scratch.h"

namespace {

constexpr std::uint32_t imageLimit = 148608;

bool wantsEvery(void*, std::size_t) { return true; }

void check(void*, std::size_t, RarMemberStatus status, unsigned char* data, std::uint32_t delivered) {
  if (status != RarMemberStatus::Extracted && (data != nullptr || delivered != 0)) __builtin_trap();
  std::free(data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = writeFuzzInput("input.rar", data, size);
  if (path.empty()) return 0;
  RarEntry* head = nullptr;
  int count = rarListArchive(path.c_str(), &head);
  RarMemberSink sink;
  sink.wants = wantsEvery;
  sink.take = check;
  rarExtractMembers(path.c_str(), static_cast<std::size_t>(count), imageLimit, sink);
  if (head != nullptr) {
    unsigned char* out = nullptr;
    std::uint32_t delivered = 0;
    bool ok = rarExtractMember(path.c_str(), head->name, imageLimit, &out, &delivered) == RarMemberStatus::Extracted;
    if (!ok && (out != nullptr || delivered != 0)) __builtin_trap();
    std::free(out);
  }
  rarFreeList(head);
  return 0;
}
