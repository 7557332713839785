/*
 * Turns bytes into LZ tokens for the RAR 2.0 test encoder and codes audio bytes against an
 * adaptive prediction. A Matcher reads the output already in a History and the new bytes as one
 * sequence, and at each position picks greedily, in order, a repeat of the last match, the best of
 * the four recent distances, a long match from a hash chain, a short two-byte match, or a literal.
 * Each chosen token's positions are added to the History's hash heads and chains so later bytes,
 * and later calls, can match into them. Recent distances are tracked in a copy, so tokenize leaves
 * the History's match state to the caller, which replays the tokens. AudioPredictor subtracts each
 * byte from a weighted prediction and retunes one of its five weights every 32 bytes.
 */
#include "support/rar20_matcher.h"

#include <cstdlib>

namespace rar20 {
namespace matcher {

namespace {

constexpr std::uint32_t maxDistance = 1048576;
// At most 24 candidates per position are tried, so a longer match further back along the chain can
// be missed.
constexpr int chainDepth = 24;

class Matcher {
 public:
  Matcher(History* h, const std::vector<std::uint8_t>& bytes)
      : h_(h), bytes_(bytes), base_(h->out.size()), end_(base_ + bytes.size()) {
    // New positions get chain slots marked -1 (no earlier position).
    h_->previous.resize(end_, -1);
    recent_ = static_cast<const MatchState&>(*h);
  }

  std::vector<Token> run() {
    std::vector<Token> tokens;
    std::size_t p = base_;
    while (p < end_) {
      Token t = choose(p);
      // A Last token covers the last match's length, read just below.
      std::uint32_t length = t.kind == Token::Literal ? 1 : t.kind == Token::Short ? 2 : t.a;
      if (t.kind == Token::Last) length = recent_.lastLength;
      if (t.kind != Token::Literal) {
        std::uint32_t d = t.kind == Token::Recent ? recent_.recent(t.b)
                          : t.kind == Token::Last ? recent_.lastDistance : t.b;
        recent_.remember(d, length);
      }
      tokens.push_back(t);
      // Every position the token covers is inserted, not just its first, so later positions can
      // match into it.
      for (std::uint32_t i = 0; i < length; ++i) insert(p + i);
      p += length;
    }
    return tokens;
  }

 private:
  std::uint8_t byteAt(std::size_t q) const { return q < base_ ? h_->out[q] : bytes_[q - base_]; }

  std::uint32_t hash3(std::size_t q) const {
    // A 16-bit hash of three bytes indexing head3; hash2 is the exact two-byte value.
    return ((byteAt(q) << 8) ^ (byteAt(q + 1) << 4) ^ byteAt(q + 2) ^ (byteAt(q) << 13)) & 0xFFFF;
  }
  std::uint32_t hash2(std::size_t q) const { return (byteAt(q) << 8) | byteAt(q + 1); }

  void insert(std::size_t q) {
    // head2 needs both bytes and head3 all three inside the data, hence the guards against end_.
    if (q + 1 < end_) h_->head2[hash2(q)] = std::int32_t(q);
    if (q + 2 < end_) {
      std::uint32_t k = hash3(q);
      h_->previous[q] = h_->head3[k];
      h_->head3[k] = std::int32_t(q);
    }
  }

  // Matching bytes at distance d from p (the copy may overlap, as the
  // decoder's byte-by-byte copy does), at most cap.
  std::uint32_t matchLength(std::size_t p, std::uint32_t d, std::uint32_t cap) const {
    if (d == 0 || d > maxDistance) return 0;
    std::uint32_t n = 0;
    std::uint32_t limit = std::uint32_t(std::min<std::size_t>(cap, end_ - p));
    while (n < limit) {
      // A source before the start of the output compares as byte 0.
      std::uint8_t src = p + n >= d ? byteAt(p + n - d) : 0;
      if (src != byteAt(p + n)) break;
      ++n;
    }
    return n;
  }

  Token choose(std::size_t p) {
    std::uint32_t last = recent_.lastDistance;
    // Code 256 has no length of its own, so it is used only when the whole last length matches
    // again.
    if (recent_.lastLength >= 2 && matchLength(p, last, recent_.lastLength) == recent_.lastLength)
      return {Token::Last, 0, 0};
    std::uint32_t recentLen = 0, recentK = 0;
    for (std::uint32_t k = 0; k < 4; ++k) {
      std::uint32_t d = recent_.recent(k);
      // Recent matches are capped at 257 plus the distance's extra and must reach 2 plus that
      // extra.
      std::uint32_t n = matchLength(p, d, 257 + repeatExtra(d));
      if (n >= 2 + repeatExtra(d) && n > recentLen) recentLen = n, recentK = k;
    }
    std::uint32_t longLen = 0, longDist = 0;
    if (p + 2 < end_) {
      std::int32_t q = h_->head3[hash3(p)];
      // The walk stops at the end of the chain (-1), past maxDistance, or after chainDepth steps.
      for (int i = 0; i < chainDepth && q >= 0 && p - q <= maxDistance; ++i, q = h_->previous[q]) {
        std::uint32_t d = std::uint32_t(p - q);
        std::uint32_t n = matchLength(p, d, 258 + longExtra(d));
        if (n >= 3 + longExtra(d) && n > longLen) longLen = n, longDist = d;
      }
    }
    // A recent match wins unless the long match is at least 2 longer: recent 5 beats long 6, long
    // 7 beats recent 5.
    if (recentLen > 0 && recentLen + 1 >= longLen) return {Token::Recent, recentLen, recentK};
    if (longLen > 0) return {Token::Long, longLen, longDist};
    if (p + 1 < end_) {
      std::int32_t q = h_->head2[hash2(p)];
      // Short matches reach only 256 back.
      if (q >= 0 && p - q <= 256 && matchLength(p, std::uint32_t(p - q), 2) == 2)
        return {Token::Short, 2, std::uint32_t(p - q)};
    }
    return {Token::Literal, byteAt(p), 0};
  }

  History* h_;
  const std::vector<std::uint8_t>& bytes_;
  std::size_t base_, end_;
  MatchState recent_;  // as the decoder will see it after each token
};

std::uint32_t magnitude(std::int32_t v) { return std::uint32_t(std::abs(v)); }

}  // namespace

std::vector<Token> tokenize(History* h, const std::vector<std::uint8_t>& bytes) {
  return Matcher(h, bytes).run();
}

std::uint32_t AudioPredictor::encode(std::uint8_t b, std::int32_t* channelDelta) {
  ++count_;
  d_[3] = d_[2];
  d_[2] = d_[1];
  d_[1] = lastDelta_ - d_[0];
  d_[0] = lastDelta_;
  std::int32_t predicted = 8 * last_ + k_[0] * d_[0] + k_[1] * d_[1] + k_[2] * d_[2] +
                           k_[3] * d_[3] + k_[4] * *channelDelta;
  predicted = (predicted >> 3) & 0xFF;
  std::uint32_t s = std::uint32_t(predicted - b) & 0xFF;

  // The symbol read as a signed byte and scaled by 8, the same scale as the prediction before its
  // shift.
  std::int32_t e = std::int32_t(std::int8_t(std::uint8_t(s))) * 8;
  const std::int32_t terms[5] = {d_[0], d_[1], d_[2], d_[3], *channelDelta};
  errors_[0] += magnitude(e);
  for (int i = 0; i < 5; ++i) {
    // Odd error slots total what the error would be with a weight one lower, even slots with one
    // higher.
    errors_[1 + 2 * i] += magnitude(e - terms[i]);
    errors_[2 + 2 * i] += magnitude(e + terms[i]);
  }
  lastDelta_ = std::int8_t(std::uint8_t(b - last_));
  *channelDelta = lastDelta_;
  last_ = b;

  if (count_ % 32 == 0) {
    int best = 0;
    for (int i = 1; i < 11; ++i)
      if (errors_[i] < errors_[best]) best = i;
    for (auto& v : errors_) v = 0;
    if (best > 0) {
      std::int32_t& k = k_[(best - 1) / 2];
      // Slot 3, for instance, lowers k_[1]; a weight is lowered only while at least -16 and raised
      // only while below 16.
      if (best % 2 == 1 && k >= -16) --k;
      if (best % 2 == 0 && k < 16) ++k;
    }
  }
  return s;
}

}  // namespace matcher
}  // namespace rar20
