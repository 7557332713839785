#include "archive/rar20_bits.h"

#include <cstring>

namespace {

constexpr std::uint32_t keptBytes = 32;
constexpr std::uint32_t refillBytes = rarInputSize - keptBytes;

// Everything behind the valid bytes reads as zero, and the main loop's
// check position drops to the real end once no more data will come.
void finishFill(RarBitInput* in) {
  std::memset(in->bytes + in->validEnd, 0, rarInputSize + rarInputPad - in->validEnd);
  in->checkPos = rarRefillMain;
  if (in->sourceDone && in->validEnd < in->checkPos) in->checkPos = in->validEnd;
}

std::uint32_t readSource(RarBitInput* in, unsigned char* dst, std::uint32_t count) {
  if (in->source.read == nullptr) return 0;
  std::uint32_t n = in->source.read(in->source.context, dst, count);
  return n > count ? count : n;
}

}  // namespace

void fillInput(RarBitInput* in, const RarPackedSource& source) {
  in->source = source;
  in->pos = 0;
  in->bit = 0;
  in->validEnd = readSource(in, in->bytes, rarInputSize);
  in->sourceDone = in->validEnd < rarInputSize;
  finishFill(in);
}

void refillInput(RarBitInput* in) {
  if (in->pos < refillBytes) return;  // callers guarantee pos > 8160
  std::memmove(in->bytes, in->bytes + refillBytes, keptBytes);
  in->pos -= refillBytes;
  // The real end moves with the bytes; it is not forgotten when the read
  // below gives nothing, so the last bytes of a member stay readable.
  in->validEnd = in->validEnd > refillBytes ? in->validEnd - refillBytes : 0;
  if (!in->sourceDone) {
    std::uint32_t n = readSource(in, in->bytes + keptBytes, refillBytes);
    in->validEnd = keptBytes + n;
    in->sourceDone = n < refillBytes;
  }
  finishFill(in);
}
