// Raw deflate streams written bit by bit, for the places where two
// inflaters could disagree: codes the format reserves (which zlib refuses
// and libdeflate decodes), a stream that leans on a byte beyond its end.
#pragma once

#include <cstdint>
#include <string>

class DeflateBits {
 public:
  /// `count` bits of `value`, lowest first (headers, extra bits).
  void bits(std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) bit((value >> i) & 1);
  }
  /// A Huffman code of `length` bits, its highest bit first.
  void code(std::uint32_t value, int length) {
    for (int i = length - 1; i >= 0; --i) bit((value >> i) & 1);
  }
  /// A non-final stored block of `data` (at most 65535 bytes).
  void storedBlock(const std::string& data) {
    bits(0, 3);
    align();
    std::uint32_t n = static_cast<std::uint32_t>(data.size());
    for (std::uint32_t v : {n & 0xFFFF, ~n & 0xFFFF}) {
      out_ += static_cast<char>(v & 0xFF);
      out_ += static_cast<char>(v >> 8);
    }
    out_ += data;
  }
  /// The header of the final block, with the fixed codes.
  void finalFixedBlock() {
    bits(1, 1);
    bits(1, 2);
  }
  /// A length or end-of-block symbol (256 to 287) in the fixed code.
  void lengthSymbol(int symbol) {
    if (symbol < 280) code(static_cast<std::uint32_t>(symbol - 256), 7);
    else code(static_cast<std::uint32_t>(0xC0 + symbol - 280), 8);
  }
  /// A distance symbol (0 to 31) in the fixed code.
  void distanceSymbol(int symbol) { code(static_cast<std::uint32_t>(symbol), 5); }
  void endOfBlock() { lengthSymbol(256); }

  /// The stream, its last byte filled up with zero bits.
  std::string bytes() {
    align();
    return out_;
  }

 private:
  void bit(std::uint32_t b) {
    if (used_ == 0) out_ += '\0';
    out_.back() = static_cast<char>(out_.back() | (b << used_));
    used_ = (used_ + 1) % 8;
  }
  void align() { used_ = 0; }

  std::string out_;
  int used_ = 0;
};

/// Pseudo-random bytes, which no match can shorten.
inline std::string craftedNoise(std::size_t size, std::uint32_t seed = 7) {
  std::string data(size, '\0');
  for (char& c : data) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 16);
  }
  return data;
}

/// `lead` stored bytes, then a final fixed block of one match made of the
/// given length symbol (and extra bits) and distance symbol (and extra
/// bits), then the end of the block.
inline std::string storedThenMatch(const std::string& lead, int length, std::uint32_t lengthExtra, int extraBits,
                                   int distance, std::uint32_t distanceExtra, int distanceBits) {
  DeflateBits s;
  s.storedBlock(lead);
  s.finalFixedBlock();
  s.lengthSymbol(length);
  s.bits(lengthExtra, extraBits);
  s.distanceSymbol(distance);
  s.bits(distanceExtra, distanceBits);
  s.endOfBlock();
  return s.bytes();
}

/// `data` stored, then an empty final fixed block: its last byte is all
/// zero bits, which an inflater offered one zero byte beyond the end can do
/// without.
inline std::string storedThenEmptyBlock(const std::string& data) {
  DeflateBits s;
  s.storedBlock(data);
  s.finalFixedBlock();
  s.endOfBlock();
  return s.bytes();
}
