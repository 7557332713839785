// The allocator setting of keepFreedMemoryForReuse on POSIX systems.
#include "platform.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void keepFreedMemoryForReuse() {
#if defined(__GLIBC__)
  // glibc gives the top of its heap back once 128 KB of it are free. 8 MiB
  // covers the churn of one archive many times over and stays small beside
  // the program's peak; blocks of 128 KB and more are still mapped on their
  // own and returned at free, so a large dictionary does not linger.
  mallopt(M_TRIM_THRESHOLD, 8 << 20);
#endif
}
