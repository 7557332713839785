// The audio mode's adaptive linear predictor. Each channel predicts its
// next byte from its last byte and its last four deltas plus the delta of
// whichever channel decoded last; every 32 bytes it moves one weight by one
// step toward the term whose error sum was smallest.
#include <cstdlib>

#include "archive/rar20_decoder.h"

namespace {

void adaptWeights(AudioChannel* c) {
  std::uint32_t best = 0;
  for (std::uint32_t i = 1; i < 11; ++i) {
    if (c->errors[i] < c->errors[best]) best = i;  // ties keep the lower index
  }
  for (std::uint32_t& e : c->errors) e = 0;
  if (best == 0) return;
  // Indices 1,2 move K1; 3,4 move K2; ... odd lowers the weight, even raises it.
  std::int32_t& k = c->k[(best - 1) / 2];
  if (best % 2 == 1) {
    if (k >= -16) --k;
  } else {
    if (k < 16) ++k;
  }
}

std::uint32_t absolute(std::int32_t v) { return static_cast<std::uint32_t>(v < 0 ? -v : v); }

}  // namespace

std::uint8_t decodeAudioByte(Rar20Decoder* d, std::uint32_t symbol) {
  AudioChannel* c = &d->channels[d->currentChannel];
  c->byteCount += 1;
  c->d[3] = c->d[2];
  c->d[2] = c->d[1];
  c->d[1] = c->lastDelta - c->d[0];
  c->d[0] = c->lastDelta;

  std::int32_t p = 8 * c->lastByte + c->k[0] * c->d[0] + c->k[1] * c->d[1] +
                   c->k[2] * c->d[2] + c->k[3] * c->d[3] + c->k[4] * d->channelDelta;
  p = (p >> 3) & 0xFF;
  std::uint8_t b = static_cast<std::uint8_t>(p - static_cast<std::int32_t>(symbol));

  std::int32_t e = static_cast<std::int32_t>(static_cast<std::int8_t>(symbol)) * 8;
  c->errors[0] += absolute(e);
  for (std::uint32_t i = 0; i < 4; ++i) {
    c->errors[1 + 2 * i] += absolute(e - c->d[i]);
    c->errors[2 + 2 * i] += absolute(e + c->d[i]);
  }
  c->errors[9] += absolute(e - d->channelDelta);
  c->errors[10] += absolute(e + d->channelDelta);

  c->lastDelta = static_cast<std::int8_t>(static_cast<std::uint8_t>(b - c->lastByte));
  d->channelDelta = c->lastDelta;
  c->lastByte = b;

  if (c->byteCount % 32 == 0) adaptWeights(c);
  return b;
}
