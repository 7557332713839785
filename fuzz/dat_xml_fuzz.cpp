// libFuzzer target for the XML DAT reader: any input either fails with a
// line inside it or reads entries that survive being written and read again,
// and a reading in two halves gives exactly what the whole reading gives,
// wherever the split falls.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "fuzz/dat_fuzz_check.h"

namespace {

bool readWhole(const unsigned char* data, std::size_t size, DatFile* dat, DatError* error) {
  return readXmlDatSplitAt(data, size, 0, dat, error);
}

void checkSplitAt(const std::uint8_t* data, std::size_t size, std::size_t split, bool wholeOk,
                  const DatFile& whole, const DatError& wholeError) {
  DatFile dat;
  DatError error;
  bool ok = readXmlDatSplitAt(data, size, split, &dat, &error);
  if (ok != wholeOk) std::abort();
  if (ok && !sameDat(dat, whole)) std::abort();
  if (!ok && (error.line != wholeError.line || std::strcmp(error.message, wholeError.message) != 0)) std::abort();
}

// Splits where the reader would choose one (game and machine tags), in the
// middle, and at an offset the input itself picks.
void checkHalves(const std::uint8_t* data, std::size_t size) {
  DatFile whole;
  DatError wholeError;
  bool wholeOk = readWhole(data, size, &whole, &wholeError);
  std::string_view text(reinterpret_cast<const char*>(data), size);
  int tags = 0;
  for (const char* tag : {"<game", "<machine"}) {
    for (std::size_t at = text.find(tag); at != std::string_view::npos && tags < 6; at = text.find(tag, at + 1), ++tags) {
      checkSplitAt(data, size, at, wholeOk, whole, wholeError);
    }
  }
  checkSplitAt(data, size, size / 2, wholeOk, whole, wholeError);
  if (size > 0) checkSplitAt(data, size, data[0] * size / 256, wholeOk, whole, wholeError);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  datFuzzCheck(readWhole, [](const DatFile& dat) { return xmlDatText(dat); }, data, size);
  checkHalves(data, size);
  return 0;
}
