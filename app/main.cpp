#include "app/driver.h"
#include "archive/libarchive_rar.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  keepFreedMemoryForReuse();
  // Member names that are not ASCII come out of libarchive only under a
  // character-type locale that can hold them.
  setArchiveNameLocale();
  return runProgram(programArguments(argc, argv));
}
