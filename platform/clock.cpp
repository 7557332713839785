// The steady clock, the same on every system.
#include <chrono>

#include "platform.h"

std::uint64_t steadyMilliseconds() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}
