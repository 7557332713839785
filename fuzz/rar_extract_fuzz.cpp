// Lists a hostile archive, held in memory, and extracts its members with the
// image size limit the program uses, as the program does: every member in
// one pass (list and scan runs) and the first one by name (the rename pass).
// No crash, hang, out-of-bounds access or growth past the buffers, and a
// failure never hands back a block.
#include <cstdint>
#include <cstdlib>

#include "archive/rar_reader.h"
#include "core/byte_source.h"

namespace {

constexpr std::uint32_t imageLimit = 148608;

bool wantsEvery(void*, std::size_t) { return true; }

void check(void*, std::size_t, RarMemberStatus status, unsigned char* data, std::uint32_t delivered) {
  if (status != RarMemberStatus::Extracted && (data != nullptr || delivered != 0)) __builtin_trap();
  std::free(data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ByteSource source = ByteSource::inMemory(data, size);
  RarEntry* head = nullptr;
  int count = rarListArchive(source, &head);
  RarMemberSink sink;
  sink.wants = wantsEvery;
  sink.take = check;
  rarExtractMembers(source, static_cast<std::size_t>(count), imageLimit, sink);
  if (head != nullptr) {
    unsigned char* out = nullptr;
    std::uint32_t delivered = 0;
    bool ok = rarExtractMember(source, head->name, imageLimit, &out, &delivered) == RarMemberStatus::Extracted;
    if (!ok && (out != nullptr || delivered != 0)) __builtin_trap();
    std::free(out);
  }
  rarFreeList(head);
  return 0;
}
