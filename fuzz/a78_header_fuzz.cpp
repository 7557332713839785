// libFuzzer target for the A78 header audit: the input's first byte picks
// the TV system the table would give the entry, the rest is the image, of
// which only the header may be read (the audit is told the image's size
// as the data's, so a read past the header is a read past the input).
// Every finding must be a field's name, ": " and printable text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/a78_header.h"

namespace {

bool wellFormed(const std::string& finding) {
  std::size_t colon = finding.find(": ");
  if (colon == 0 || colon == std::string::npos || colon + 2 == finding.size()) return false;
  for (char c : finding) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const TvSystem systems[] = {TvSystem::Unstated, TvSystem::Pal, TvSystem::Ntsc};
  TvSystem expected = systems[data[0] % 3];
  // Exactly 128 bytes in a buffer of their own, so that the sanitizer sees
  // any read beyond them.
  std::vector<unsigned char> header(data + 1, data + 1 + (size - 1 < 128 ? size - 1 : 128));
  header.resize(128, 0);
  std::size_t imageSize = 128 + (size > 129 ? (size - 129) * 1024 : 16384);
  for (const std::string& finding : a78HeaderFindings(header.data(), imageSize, expected)) {
    if (!wellFormed(finding)) __builtin_trap();
  }
  return 0;
}
