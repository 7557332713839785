// Lists hostile archives: the listing must end, stay in bounds and free
// everything it built.
#include <cstdint>

#include "archive/rar_reader.h"
#include "rar_fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!writeRarFuzzInput(data, size)) return 0;
  RarEntry* head = nullptr;
  int count = rarListArchive(rarFuzzPath().c_str(), &head);
  int seen = 0;
  for (RarEntry* e = head; e != nullptr; e = e->next) ++seen;
  if (seen != count) __builtin_trap();
  rarFreeList(head);
  return 0;
}
