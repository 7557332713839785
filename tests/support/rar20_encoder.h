// Test-side RAR 2.0 encoder. A test writes a script of members, each a
// sequence of table-set starts and symbols (literals, every kind of match,
// audio bytes, or data that a greedy matcher turns into such symbols); the
// encoder simulates the decoder's state (window, recent distances, audio
// predictor, previous code lengths), builds a Huffman code per table set
// from the symbols that use it, and writes each member's packed bytes.
//
// It is independent of archive/: the tests check its archives with our
// decoder and with an outside one (node-unrar-js).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rar20 {

/// What one table set of a script is to be: LZ or audio, and how its code
/// lengths are sent.
struct BlockPlan {
  bool audio = false;
  int channels = 1;    // audio only, 1 to 4
  bool delta = false;  // send lengths as changes of the previous set's
};

class Script {
 public:
  /// Starts a member. continueSolid: it goes on with the window, tables and
  /// history of the member before it (file flag 0x10). Otherwise the member
  /// must begin with block().
  void beginMember(bool continueSolid = false);
  /// Starts a new table set: at a member's start, where no set is current,
  /// it is the member's first set; elsewhere a table-change code comes first.
  void block(const BlockPlan& plan = BlockPlan());
  void literal(std::uint8_t byte);
  void literals(const std::vector<std::uint8_t>& bytes);
  /// Codes 270-297. length from 3 (plus 1 at distance >= 8192, plus another
  /// at >= 262144) up to 255 more; distance 1 to 1048576.
  void longMatch(std::uint32_t length, std::uint32_t distance);
  /// Code 256: the last match's length at the last distance.
  void lastMatch();
  /// Codes 257-260: k = 0 takes the latest distance, 3 the fourth latest.
  void recentMatch(int k, std::uint32_t length);
  /// Codes 261-268: length 2, distance 1 to 256.
  void shortMatch(std::uint32_t distance);
  /// In an audio block: the bytes to come out, channel after channel.
  void audio(const std::vector<std::uint8_t>& bytes);
  /// In an LZ block: the bytes to come out, as a greedy matcher codes them.
  void compress(const std::vector<std::uint8_t>& bytes);

  struct Op {
    enum Kind { Begin, Block, Literal, Long, Last, Recent, Short, Audio, Compress };
    Kind kind = Begin;
    std::uint32_t a = 0, b = 0;
    BlockPlan plan;
    std::vector<std::uint8_t> bytes;
  };
  const std::vector<Op>& ops() const { return ops_; }

 private:
  std::vector<Op> ops_;
};

struct EncodedMember {
  bool continuesSolid = false;
  std::vector<std::uint8_t> packed;
  std::vector<std::uint8_t> plain;  // what a correct decoder gives
};

/// Encodes every member of the script. Throws std::logic_error when the
/// script asks for something the format cannot say.
std::vector<EncodedMember> encode(const Script& script);

}  // namespace rar20
