// Bit writing and table sets of the test-side RAR 2.0 encoder.
#include <algorithm>
#include <queue>
#include <stdexcept>

#include "support/rar20_encoder_detail.h"

namespace rar20 {
namespace detail {

namespace {

// A match length is a slot base plus extra bits; slot 9 with its single extra bit covers lengths
// 10 and 11, and slot 27 reaches 255.
const std::uint32_t lengthBase[28] = {0,  1,  2,  3,  4,  5,  6,  7,  8,   10,  12,  14,  16,  20,
                                      24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224};
const std::uint32_t lengthBits[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                      2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
// Short distances: slot j covers shortBase[j]+1 through shortBase[j]+2^shortBits[j], so slot 0
// gives 1 to 4 and slot 7 gives 193 to 256.
const std::uint32_t shortBase[8] = {0, 4, 8, 16, 32, 64, 128, 192};
const std::uint32_t shortBits[8] = {2, 2, 3, 4, 5, 6, 6, 6};

// Slots 0 to 3 carry no extra bits; from slot 4 on, each pair of slots shares a width of slot/2-1,
// capped at 16 (slots 4 and 5 take 1 bit, slot 10 takes 4).
std::uint32_t distanceBits(std::uint32_t slot) {
  if (slot < 4) return 0;
  std::uint32_t bits = slot / 2 - 1;
  return bits > 16 ? 16 : bits;
}

// The base sums the spans of all earlier slots, so the slots tile the distances without gaps: slot
// 4 starts at 4 and slot 6 at 8 (4+2+2).
std::uint32_t distanceBase(std::uint32_t slot) {
  std::uint32_t base = 0;
  for (std::uint32_t s = 0; s < slot; ++s) base += 1u << distanceBits(s);
  return base;
}

// Packs bits most significant first, filling each byte from its top bit; a partly filled last byte
// keeps zeros in its low bits.
class BitWriter {
 public:
  void put(std::uint32_t value, std::uint32_t count) {
    for (std::uint32_t i = count; i-- > 0;) {
      if (bit_ == 0) bytes_.push_back(0);
      if ((value >> i) & 1) bytes_.back() |= static_cast<std::uint8_t>(0x80 >> bit_);
      bit_ = (bit_ + 1) & 7;
    }
  }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint32_t bit_ = 0;
};

// Canonical codes: by length, then by symbol, as the decoder assigns them.
std::vector<std::uint32_t> canonicalCodes(const std::vector<std::uint8_t>& lengths) {
  std::vector<std::uint32_t> codes(lengths.size(), 0);
  std::uint32_t code = 0;
  // Codes of one length count up from where the previous length stopped, then double: lengths
  // {2,1,2} give symbol 1 code 0, and symbols 0 and 2 codes 10 and 11; zero-length symbols get no
  // code.
  for (int length = 1; length <= 15; ++length) {
    for (std::size_t s = 0; s < lengths.size(); ++s)
      if (lengths[s] == length) codes[s] = code++;
    code <<= 1;
  }
  return codes;
}

struct Code {
  std::vector<std::uint8_t> lengths;
  std::vector<std::uint32_t> codes;
  void write(BitWriter* w, std::uint32_t symbol) const {
    // A zero length means the symbol had no weight when the table was built; at() also throws for
    // a symbol past the table.
    if (lengths.at(symbol) == 0) throw std::logic_error("rar20: symbol without a code");
    w->put(codes[symbol], lengths[symbol]);
  }
};

Code makeCode(std::vector<std::uint8_t> lengths) {
  Code c;
  c.codes = canonicalCodes(lengths);
  c.lengths = std::move(lengths);
  return c;
}

// Run-length form of a length set: {symbol 0-18, extra bits, extra count}.
std::vector<Slot> lengthSymbols(const std::vector<std::uint8_t>& lengths,
                                const std::vector<std::uint8_t>& previous) {
  std::vector<Slot> out;
  std::size_t i = 0;
  // Zero runs of 11 or more use symbol 18 (up to 138), zero runs of 3 to 10 use 17, and 3 to 6
  // repeats of the length just before use 16; anything else is sent as one length. For example, 15
  // zeros give {18, 4, 7}.
  while (i < lengths.size()) {
    std::size_t run = 1;
    while (i + run < lengths.size() && lengths[i + run] == lengths[i]) ++run;
    if (lengths[i] == 0 && run >= 11) {
      run = std::min<std::size_t>(run, 138);
      out.push_back({18, std::uint32_t(run - 11), 7});
    } else if (lengths[i] == 0 && run >= 3) {
      run = std::min<std::size_t>(run, 10);
      out.push_back({17, std::uint32_t(run - 3), 3});
    } else if (i > 0 && lengths[i] == lengths[i - 1] && run >= 3) {
      run = std::min<std::size_t>(run, 6);
      out.push_back({16, std::uint32_t(run - 3), 2});
    } else {
      run = 1;
      // A single length is sent as its difference from the previous set, modulo 16: 5 after 7
      // sends (5-7)&15 = 14, and after a zeroed previous set it is the length itself.
      out.push_back({std::uint32_t((lengths[i] - previous[i]) & 15), 0, 0});
    }
    i += run;
  }
  return out;
}

}  // namespace

// Scans from the highest slot and returns the first that fits, so 50 gives slot 18 (base 48, 3
// bits) with extra 2; lengths above 255 fit no slot.
Slot lengthSlot(std::uint32_t sent) {
  for (std::uint32_t j = 28; j-- > 0;)
    if (sent >= lengthBase[j] && sent - lengthBase[j] < (1u << lengthBits[j]))
      return {j, sent - lengthBase[j], lengthBits[j]};
  throw std::logic_error("rar20: match length out of range");
}

// Distances are 1-based: slot s covers distanceBase(s)+1 onward, so distance 8 gives slot 5 (base
// 6+1, 1 bit) with extra 1.
Slot distanceSlot(std::uint32_t distance) {
  for (std::uint32_t s = 48; s-- > 0;) {
    std::uint32_t base = distanceBase(s) + 1;
    if (distance >= base && distance - base < (1u << distanceBits(s)))
      return {s, distance - base, distanceBits(s)};
  }
  throw std::logic_error("rar20: distance out of range");
}

Slot shortDistanceSlot(std::uint32_t distance) {
  for (std::uint32_t j = 8; j-- > 0;)
    if (distance > shortBase[j] && distance - shortBase[j] - 1 < (1u << shortBits[j]))
      return {j, distance - shortBase[j] - 1, shortBits[j]};
  throw std::logic_error("rar20: short distance out of range");
}

std::vector<std::uint8_t> huffmanLengths(const std::vector<std::uint32_t>& frequencies,
                                         int maxLength) {
  std::vector<std::uint32_t> f = frequencies;
  int used = 0;
  for (auto& v : f) used += v > 0;
  // At least two symbols are given a weight, unused ones set to 1, because a lone leaf would have
  // no parent and get depth 0, meaning no code.
  for (std::size_t s = 0; used < 2 && s < f.size(); ++s)
    if (f[s] == 0) f[s] = 1, ++used;
  for (;;) {
    // Plain Huffman over (weight, node); leaves are 0..n-1.
    std::size_t n = f.size();
    std::vector<int> parent(2 * n, -1);
    using Item = std::pair<std::uint64_t, int>;
    // A min-queue on (weight, node), so ties go to the lower node number and the same frequencies
    // always give the same lengths.
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
    for (std::size_t s = 0; s < n; ++s)
      if (f[s] > 0) queue.push({f[s], int(s)});
    // Inner nodes are numbered from n, and n leaves need at most n-1 of them, which fits in
    // parent's 2n entries.
    int next = int(n);
    while (queue.size() > 1) {
      Item a = queue.top();
      queue.pop();
      Item b = queue.top();
      queue.pop();
      parent[a.second] = parent[b.second] = next;
      queue.push({a.first + b.first, next++});
    }
    std::vector<std::uint8_t> lengths(n, 0);
    int longest = 0;
    for (std::size_t s = 0; s < n; ++s) {
      if (f[s] == 0) continue;
      int depth = 0;
      // A leaf's code length is its depth, counted by walking parent links up to the root.
      for (int p = parent[s]; p != -1; p = parent[p]) ++depth;
      lengths[s] = static_cast<std::uint8_t>(depth);
      longest = std::max(longest, depth);
    }
    if (longest <= maxLength) return lengths;
    // When a code exceeds maxLength, each used weight is halved, rounding up; this narrows the
    // gaps between weights and shortens the tree, and used weights stay at least 1, so no symbol
    // loses its code.
    for (auto& v : f) v = v > 0 ? (v + 1) / 2 : 0;  // flatten and retry
  }
}

// Builds one fixed Code per table from frequencies gathered over the whole stream, then replays
// each member's events into its own bit buffer; length sets carry over between members through
// previous.
std::vector<std::vector<std::uint8_t>> writeStream(const Stream& stream) {
  std::vector<std::vector<std::uint8_t>> result;
  std::vector<Code> codes(stream.frequencies.size());
  // A table with no frequencies keeps an empty Code, and writing a symbol to it throws through
  // lengths.at.
  for (std::size_t t = 0; t < stream.frequencies.size(); ++t)
    if (!stream.frequencies[t].empty()) codes[t] = makeCode(huffmanLengths(stream.frequencies[t], 15));
  // previous holds the last length set sent, zero beyond its end, as the base for delta sets;
  // previousSize is how many entries that set defined.
  std::vector<std::uint8_t> previous(1028, 0);
  std::size_t previousSize = 0;
  for (const auto& events : stream.members) {
    BitWriter w;
    for (const Event& e : events) {
      if (e.kind == Event::Code) {
        codes.at(e.table).write(&w, e.value);
      } else if (e.kind == Event::Bits) {
        w.put(e.value, e.count);
      } else {
        const BlockInfo& b = stream.blocks.at(e.table);
        std::vector<std::uint8_t> lengths;
        // Audio blocks send one table per channel and other blocks three, concatenated in k order
        // into a single length set.
        int tables = b.plan.audio ? b.plan.channels : 3;
        for (int k = 0; k < tables; ++k) {
          const auto& l = codes[tableId(e.table, k)].lengths;
          lengths.insert(lengths.end(), l.begin(), l.end());
        }
        if (b.resetsLengths) std::fill(previous.begin(), previous.end(), 0), previousSize = 0;
        // A delta set may only reach positions the previous set defined.
        bool delta = b.plan.delta && previousSize >= lengths.size();
        // A set sent in full still goes through the delta encoding, so previous is zeroed to make
        // each delta equal the plain length.
        if (!delta) std::fill(previous.begin(), previous.end(), 0);
        // Two header bits: audio in the high bit and delta in the low bit; audio then adds the
        // channel count minus one in two bits, allowing 1 to 4 channels.
        w.put((b.plan.audio ? 2 : 0) | (delta ? 1 : 0), 2);
        if (b.plan.audio) w.put(std::uint32_t(b.plan.channels - 1), 2);
        std::vector<Slot> symbols = lengthSymbols(lengths, previous);
        std::vector<std::uint32_t> f(19, 0);
        for (const Slot& s : symbols) ++f[s.slot];
        // The 19 run-length symbols get their own code, sent first as 19 four-bit lengths; the
        // limit of 15 keeps each length within four bits.
        Code bitCode = makeCode(huffmanLengths(f, 15));
        for (std::uint8_t l : bitCode.lengths) w.put(l, 4);
        for (const Slot& s : symbols) {
          bitCode.write(&w, s.slot);
          w.put(s.extra, s.bits);
        }
        // After sending, previous becomes this set, zero beyond its end, whether or not it went
        // out as a delta.
        std::fill(previous.begin(), previous.end(), 0);
        std::copy(lengths.begin(), lengths.end(), previous.begin());
        previousSize = lengths.size();
      }
    }
    // Each member's events produce their own byte vector, padded with zero bits to a whole byte.
    result.push_back(w.take());
  }
  return result;
}

}  // namespace detail
}  // namespace rar20
