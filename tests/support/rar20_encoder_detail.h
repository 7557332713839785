// Inside the test-side RAR 2.0 encoder: the symbol stream the simulation
// produces and the writer that turns it into bits.
#pragma once

#include <cstdint>
#include <vector>

#include "support/rar20_encoder.h"

namespace rar20 {
namespace detail {

// Tables of block b: LZ uses ids 8b (literals), 8b+1 (distances), 8b+2
// (repeat lengths); audio uses 8b+k for channel k.
inline std::uint32_t tableId(std::uint32_t block, std::uint32_t k) { return block * 8 + k; }

struct Event {
  enum Kind { Code, Bits, Tables } kind;
  std::uint32_t table = 0;  // Code: table id; Tables: block number
  std::uint32_t value = 0;  // Code: symbol; Bits: the bits
  std::uint32_t count = 0;  // Bits: how many
};

struct BlockInfo {
  BlockPlan plan;
  bool resetsLengths = false;  // first set of a stream: previous lengths are 0
};

struct Stream {
  std::vector<BlockInfo> blocks;
  std::vector<std::vector<std::uint32_t>> frequencies;  // by table id
  std::vector<std::vector<Event>> members;              // events per member
};

/// Code lengths (at most maxLength) for the given frequencies; symbols of
/// frequency 0 get no code. At least two symbols always get one.
std::vector<std::uint8_t> huffmanLengths(const std::vector<std::uint32_t>& frequencies,
                                         int maxLength);

/// Writes the events of each member as packed bytes.
std::vector<std::vector<std::uint8_t>> writeStream(const Stream& stream);

/// Symbol and extra bits of a long-match length, a distance slot, a short
/// distance: {slot, extra value, extra bit count}.
struct Slot {
  std::uint32_t slot, extra, bits;
};
Slot lengthSlot(std::uint32_t sentLength);
Slot distanceSlot(std::uint32_t distance);
Slot shortDistanceSlot(std::uint32_t distance);

}  // namespace detail
}  // namespace rar20
