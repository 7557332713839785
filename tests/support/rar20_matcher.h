// Pieces of the test-side RAR 2.0 encoder that model the decoder's state:
// the output history with its match history, a greedy matcher over it, and
// the audio predictor run in the encoding direction.
#pragma once

#include <cstdint>
#include <vector>

namespace rar20 {
namespace matcher {

/// Lengths the decoder adds by distance: long matches and repeat matches.
inline std::uint32_t longExtra(std::uint32_t d) { return (d >= 8192) + (d >= 262144); }
inline std::uint32_t repeatExtra(std::uint32_t d) { return (d >= 257) + longExtra(d); }

/// The decoder's match history: recent distances, last distance and length.
struct MatchState {
  std::uint32_t recentDistances[4] = {};
  std::uint32_t recentIndex = 0;
  std::uint32_t lastDistance = 0;
  std::uint32_t lastLength = 0;

  void remember(std::uint32_t distance, std::uint32_t length) {
    recentDistances[recentIndex & 3] = distance;
    ++recentIndex;
    lastDistance = distance;
    lastLength = length;
  }
  std::uint32_t recent(std::uint32_t k) const { return recentDistances[(recentIndex - 1 - k) & 3]; }
};

struct History : MatchState {
  std::vector<std::uint8_t> out;  // everything the stream has produced
  // Hash chains over out, for the matcher.
  std::vector<std::int32_t> head3 = std::vector<std::int32_t>(1 << 16, -1);
  std::vector<std::int32_t> head2 = std::vector<std::int32_t>(1 << 16, -1);
  std::vector<std::int32_t> previous;

  void push(std::uint8_t b) { out.push_back(b); }
  /// The byte the decoder's window holds distance bytes back (0 before the
  /// start). The window wraps, so distance 0 reads what 1048576 reads.
  std::uint8_t at(std::uint32_t distance) const {
    if (distance == 0) distance = 1048576;
    return out.size() >= distance ? out[out.size() - distance] : 0;
  }
};

struct Token {
  enum Kind { Literal, Long, Last, Recent, Short } kind;
  std::uint32_t a;  // Literal: byte; Long, Recent: length
  std::uint32_t b;  // Long, Short: distance; Recent: k
};

/// Greedy tokens that make the decoder produce bytes after h->out. Uses
/// every match kind where it fits; keeps h's hash chains up to date (the
/// caller appends the bytes to h->out as it applies the tokens).
std::vector<Token> tokenize(History* h, const std::vector<std::uint8_t>& bytes);

/// One audio channel's predictor, as the decoder runs it.
class AudioPredictor {
 public:
  /// The symbol that makes the decoder give byte b; updates the state as
  /// the decoder will (channelDelta is shared by all channels).
  std::uint32_t encode(std::uint8_t b, std::int32_t* channelDelta);

 private:
  std::int32_t k_[5] = {}, d_[4] = {}, lastDelta_ = 0;
  std::uint32_t errors_[11] = {}, count_ = 0;
  std::uint8_t last_ = 0;
};

}  // namespace matcher
}  // namespace rar20
