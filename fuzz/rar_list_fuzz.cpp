// Lists hostile archives, held in memory: the listing must end, stay in
// bounds and free everything it built.
#include <cstdint>

#include "archive/rar_reader.h"
#include "core/byte_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RarEntry* head = nullptr;
  int count = rarListArchive(ByteSource::inMemory(data, size), &head);
  int seen = 0;
  for (RarEntry* e = head; e != nullptr; e = e->next) ++seen;
  if (seen != count) __builtin_trap();
  rarFreeList(head);
  return 0;
}
