// Lists a hostile archive and extracts every member with the image size
// limit the program uses: no crash, hang, out-of-bounds access or growth
// past the buffers, and a failure never hands back a block.
#include <cstdint>
#include <cstdlib>

#include "archive/rar_reader.h"
#include "rar_fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!writeRarFuzzInput(data, size)) return 0;
  RarEntry* head = nullptr;
  rarListArchive(rarFuzzPath().c_str(), &head);
  for (RarEntry* e = head; e != nullptr; e = e->next) {
    unsigned char* out = nullptr;
    std::uint32_t delivered = 0;
    rarUnsupportedVersion = false;
    bool ok = rarExtractMember(rarFuzzPath().c_str(), e->name, 148608, &out, &delivered);
    if (!ok && (out != nullptr || delivered != 0)) __builtin_trap();
    std::free(out);
  }
  rarFreeList(head);
  return 0;
}
