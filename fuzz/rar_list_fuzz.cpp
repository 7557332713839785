// Lists hostile archives: the listing must end, stay in bounds and free
// everything it built.
#include <cstdint>
#include <string>

#include "archive/rar_reader.h"
#include "fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = writeFuzzInput("input.rar", data, size);
  if (path.empty()) return 0;
  RarEntry* head = nullptr;
  int count = rarListArchive(path.c_str(), &head);
  int seen = 0;
  for (RarEntry* e = head; e != nullptr; e = e->next) ++seen;
  if (seen != count) __builtin_trap();
  rarFreeList(head);
  return 0;
}
