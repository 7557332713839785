#include "app/driver.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  keepFreedMemoryForReuse();
  return runProgram(programArguments(argc, argv));
}
