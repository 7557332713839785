// Script and simulation of the test-side RAR 2.0 encoder: every symbol is
// checked against what the decoder will do with it, and the decoder's
// output is built alongside as each member's expected bytes.
#include "support/rar20_encoder.h"

#include <stdexcept>

#include "support/rar20_encoder_detail.h"
#include "support/rar20_matcher.h"

namespace rar20 {

namespace {

// a and b carry each kind's values: the byte of a Literal, length and distance of a Long, k and
// length of a Recent, distance of a Short, the solid flag of a Begin.
Script::Op makeOp(Script::Op::Kind kind, std::uint32_t a = 0, std::uint32_t b = 0) {
  Script::Op op;
  op.kind = kind;
  op.a = a;
  op.b = b;
  return op;
}

}  // namespace

void Script::beginMember(bool continueSolid) {
  Op op = makeOp(Op::Begin);
  op.a = continueSolid;
  ops_.push_back(op);
}
void Script::block(const BlockPlan& plan) {
  Op op = makeOp(Op::Block);
  op.plan = plan;
  ops_.push_back(op);
}
void Script::literal(std::uint8_t byte) { ops_.push_back(makeOp(Op::Literal, byte)); }
void Script::literals(const std::vector<std::uint8_t>& bytes) {
  for (std::uint8_t b : bytes) literal(b);
}
void Script::longMatch(std::uint32_t length, std::uint32_t distance) {
  ops_.push_back(makeOp(Op::Long, length, distance));
}
void Script::lastMatch() { ops_.push_back(makeOp(Op::Last)); }
void Script::recentMatch(int k, std::uint32_t length) {
  ops_.push_back(makeOp(Op::Recent, std::uint32_t(k), length));
}
void Script::shortMatch(std::uint32_t distance) { ops_.push_back(makeOp(Op::Short, distance)); }
void Script::audio(const std::vector<std::uint8_t>& bytes) {
  Op op = makeOp(Op::Audio);
  op.bytes = bytes;
  ops_.push_back(op);
}
void Script::compress(const std::vector<std::uint8_t>& bytes) {
  Op op = makeOp(Op::Compress);
  op.bytes = bytes;
  ops_.push_back(op);
}

namespace {

using detail::Event;
using detail::tableId;

class Simulation {
 public:
  // Symbols are only counted while the ops are applied; the packed bytes can be written only after
  // the whole script, since each table set's Huffman code depends on all of its frequencies.
  // packed[i] belongs to members_[i].
  std::vector<EncodedMember> run(const Script& script) {
    for (const auto& op : script.ops()) apply(op);
    auto packed = detail::writeStream(stream_);
    for (std::size_t i = 0; i < members_.size(); ++i) members_[i].packed = std::move(packed[i]);
    return std::move(members_);
  }

 private:
  void apply(const Script::Op& op) {
    // Begin is allowed at any point; every other op needs a member, every symbol needs a current
    // table set, Audio ops need an audio set and all other symbol ops an LZ set.
    if (op.kind == Script::Op::Begin) return begin(op.a != 0);
    if (members_.empty()) throw std::logic_error("rar20: script must begin with a member");
    if (op.kind == Script::Op::Block) return block(op.plan);
    if (block_ < 0) throw std::logic_error("rar20: symbols before the first table set");
    bool audio = stream_.blocks[block_].plan.audio;
    if ((op.kind == Script::Op::Audio) != audio) throw std::logic_error("rar20: wrong mode");
    switch (op.kind) {
      case Script::Op::Literal: return literal(std::uint8_t(op.a));
      case Script::Op::Long: return longMatch(op.a, op.b);
      case Script::Op::Last: return lastMatch();
      case Script::Op::Recent: return recentMatch(op.a, op.b);
      case Script::Op::Short: return shortMatch(op.a);
      case Script::Op::Audio: return audioBytes(op.bytes);
      case Script::Op::Compress: return compressBytes(op.bytes);
      default: return;
    }
  }

  void begin(bool continueSolid) {
    if (continueSolid && members_.empty()) throw std::logic_error("rar20: nothing to continue");
    members_.push_back(EncodedMember{continueSolid, {}, {}});
    stream_.members.emplace_back();
    // A continuing member keeps the history, current table set and audio state, so its symbols go
    // on with the previous member's tables; otherwise all are reset and block() must come before
    // any symbol.
    if (!continueSolid) {
      state_ = matcher::History();
      block_ = -1;
      audio_ = AudioState();
      streamStart_ = true;
    }
  }

  void block(const BlockPlan& plan) {
    if (block_ >= 0) {
      // The change code is sent with the current table set.
      const auto& cur = stream_.blocks[block_].plan;
      // Audio sets change with symbol 256 in the current channel's table, LZ sets with symbol 269
      // in the literal table.
      if (cur.audio) code(tableId(block_, audio_.current), 256);
      else code(tableId(block_, 0), 269);
    } else if (members_.back().continuesSolid) {
      throw std::logic_error("rar20: a continuing member has no current table set");
    }
    if (plan.audio && (plan.channels < 1 || plan.channels > 4))
      throw std::logic_error("rar20: 1 to 4 channels");
    block_ = int(stream_.blocks.size());
    // Only the first set after a non-solid member start is marked to reset the previous code
    // lengths.
    stream_.blocks.push_back({plan, streamStart_});
    streamStart_ = false;
    // Eight table ids per set: for set 2 the vector grows to 24, and ids 16 to 23 belong to it.
    stream_.frequencies.resize(tableId(block_ + 1, 0));
    int tables = plan.audio ? plan.channels : 3;
    const std::uint32_t sizes[3] = {298, 48, 28};
    for (int k = 0; k < tables; ++k)
      stream_.frequencies[tableId(block_, k)].assign(plan.audio ? 257 : sizes[k], 0);
    // The current channel carries over between audio sets; if it is beyond the new set's channels,
    // e.g. channel 3 with 2 channels, it starts again at 0.
    if (plan.audio && audio_.current >= std::uint32_t(plan.channels)) audio_.current = 0;
    events().push_back(Event{Event::Tables, std::uint32_t(block_)});
  }

  std::vector<Event>& events() { return stream_.members.back(); }
  void code(std::uint32_t table, std::uint32_t symbol) {
    // at() throws std::out_of_range for a slot beyond its table's size.
    stream_.frequencies.at(table).at(symbol) += 1;
    events().push_back(Event{Event::Code, table, symbol});
  }
  void bits(std::uint32_t value, std::uint32_t count) {
    // Zero-width extra bits are not recorded.
    if (count > 0) events().push_back(Event{Event::Bits, 0, value, count});
  }
  void emit(std::uint8_t byte) {
    state_.push(byte);
    members_.back().plain.push_back(byte);
  }
  void copy(std::uint32_t distance, std::uint32_t length) {
    // The match becomes the last match and the latest recent distance before its bytes are
    // emitted.
    state_.remember(distance, length);
    for (std::uint32_t i = 0; i < length; ++i) emit(state_.at(distance));
  }

  void literal(std::uint8_t byte) {
    code(tableId(block_, 0), byte);
    emit(byte);
  }
  void longMatch(std::uint32_t length, std::uint32_t distance) {
    std::uint32_t extra = matcher::longExtra(distance);
    // The length sent is shortened by 3 plus the distance's extra: at distance 10000 the minimum
    // is 4, and length 10 sends 6.
    if (length < 3 + extra) throw std::logic_error("rar20: long match too short");
    auto l = detail::lengthSlot(length - 3 - extra);
    auto d = detail::distanceSlot(distance);
    code(tableId(block_, 0), 270 + l.slot);
    bits(l.extra, l.bits);
    code(tableId(block_, 1), d.slot);
    bits(d.extra, d.bits);
    copy(distance, length);
  }
  void lastMatch() {
    code(tableId(block_, 0), 256);
    // Symbol 256 carries no length or distance; both come from the previous match.
    copy(state_.lastDistance, state_.lastLength);
  }
  void recentMatch(std::uint32_t k, std::uint32_t length) {
    std::uint32_t distance = state_.recent(k);
    std::uint32_t extra = matcher::repeatExtra(distance);
    // Like long matches, the minimum grows with repeatExtra of the distance the k-th recent slot
    // holds.
    if (length < 2 + extra) throw std::logic_error("rar20: repeat match too short");
    auto r = detail::lengthSlot(length - 2 - extra);
    code(tableId(block_, 0), 257 + k);
    code(tableId(block_, 2), r.slot);
    bits(r.extra, r.bits);
    copy(distance, length);
  }
  void shortMatch(std::uint32_t distance) {
    auto s = detail::shortDistanceSlot(distance);
    code(tableId(block_, 0), 261 + s.slot);
    bits(s.extra, s.bits);
    // Short matches always copy exactly 2 bytes.
    copy(distance, 2);
  }
  void compressBytes(const std::vector<std::uint8_t>& bytes) {
    for (const matcher::Token& t : matcher::tokenize(&state_, bytes)) {
      switch (t.kind) {
        case matcher::Token::Literal: literal(std::uint8_t(t.a)); break;
        case matcher::Token::Long: longMatch(t.a, t.b); break;
        case matcher::Token::Last: lastMatch(); break;
        // Recent tokens hold the length in a and k in b, the other way round from Script's Op.
        case matcher::Token::Recent: recentMatch(t.b, t.a); break;
        case matcher::Token::Short: shortMatch(t.b); break;
      }
    }
  }

  struct AudioState {
    matcher::AudioPredictor channels[4];
    std::int32_t channelDelta = 0;
    std::uint32_t current = 0;
  };
  void audioBytes(const std::vector<std::uint8_t>& bytes) {
    // The bytes go round the channels in turn, so with 2 channels they alternate 0, 1, 0, 1; the
    // turn carries over into the next audio op.
    int count = stream_.blocks[block_].plan.channels;
    for (std::uint8_t b : bytes) {
      // The predictor of the current channel codes the byte, reading and updating the delta shared
      // between channels.
      std::uint32_t s = audio_.channels[audio_.current].encode(b, &audio_.channelDelta);
      code(tableId(block_, audio_.current), s);
      emit(b);
      audio_.current = (audio_.current + 1) % std::uint32_t(count);
    }
  }

  detail::Stream stream_;
  std::vector<EncodedMember> members_;
  matcher::History state_;
  AudioState audio_;
  // -1 while the current member has no table set.
  int block_ = -1;
  bool streamStart_ = true;
};

}  // namespace

std::vector<EncodedMember> encode(const Script& script) { return Simulation().run(script); }

}  // namespace rar20
