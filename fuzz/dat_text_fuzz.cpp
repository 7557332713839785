// libFuzzer target for the clrmamepro text DAT reader: any input either
// fails with a line inside it or reads entries that survive being written and
// read again.
#include <cstddef>
#include <cstdint>

#include "fuzz/dat_fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  datFuzzCheck(readTextDat, [](const DatFile& dat) { return textDatText(dat); }, data, size);
  return 0;
}
