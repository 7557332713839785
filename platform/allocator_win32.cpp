// The allocator setting of keepFreedMemoryForReuse on Windows: the C
// runtime's heap (HeapAlloc underneath) keeps freed blocks for reuse by
// itself, so there is nothing to set.
#include "platform.h"

void keepFreedMemoryForReuse() {}
