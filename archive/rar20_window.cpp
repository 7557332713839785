// The ring window: match copies and copying pending bytes out.
#include "archive/rar20_window.h"

#include <cstring>

bool flushWindow(Rar20Decoder* d, const unsigned char* window, RarOutput* out) {
  bool fits = true;
  if (out != nullptr) {
    std::uint32_t from = d->flushPos;
    std::uint32_t pending = (d->writePos - from) & rarWindowMask;
    while (pending > 0) {
      std::uint32_t piece = rarWindowSize - from;
      if (piece > pending) piece = pending;
      std::uint32_t room = out->size - out->delivered;
      if (piece > room) {
        piece = room;
        fits = false;
      }
      if (piece > 0) std::memcpy(out->data + out->delivered, window + from, piece);
      out->delivered += piece;
      if (!fits) break;
      pending -= piece;
      from = (from + piece) & rarWindowMask;
    }
  }
  d->flushPos = d->writePos;
  return fits;
}

void copyMatch(Rar20Decoder* d, unsigned char* window, std::uint32_t distance,
               std::uint32_t length, std::int64_t* remaining) {
  d->recentDistances[d->recentIndex & 3] = distance;
  d->recentIndex += 1;
  d->lastDistance = distance;
  d->lastLength = length;
  *remaining -= length;
  std::uint32_t to = d->writePos;
  std::uint32_t from = (to - distance) & rarWindowMask;
  if (distance >= length && from + length <= rarWindowSize && to + length <= rarWindowSize) {
    // No wrap. The source lies behind the target, or (for distances near
    // 1 MB) ahead of it, where a forward byte copy equals a memmove.
    std::memmove(window + to, window + from, length);
  } else {
    // Byte by byte, so a distance below the length repeats what was just written.
    for (std::uint32_t i = 0; i < length; ++i)
      window[(to + i) & rarWindowMask] = window[(from + i) & rarWindowMask];
  }
  d->writePos = (to + length) & rarWindowMask;
}
