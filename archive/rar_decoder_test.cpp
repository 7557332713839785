// The RAR 2.0 decompressor on its own: Huffman tables of every shape, the
// audio predictor's weights, and streams that are damaged, short or long.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>

#include "archive/rar20_decoder.h"
#include "support/rar20_encoder.h"
#include "support/rar_test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct MemorySource {
  const Bytes* data;
  std::size_t pos = 0;
  static std::uint32_t read(void* context, unsigned char* dst, std::uint32_t count) {
    auto* self = static_cast<MemorySource*>(context);
    std::size_t n = std::min<std::size_t>(count, self->data->size() - self->pos);
    if (n > 0) std::memcpy(dst, self->data->data() + self->pos, n);
    self->pos += n;
    return std::uint32_t(n);
  }
};

struct Decoder {
  std::unique_ptr<Rar20Decoder> state = std::make_unique<Rar20Decoder>();
  Bytes window = Bytes(rarWindowSize);
  Decoder() { resetDecoder(state.get(), window.data()); }

  // Decodes one member; returns what reached the output.
  Bytes unpack(const Bytes& packed, std::uint32_t size, std::uint16_t flags = 0) {
    MemorySource source{&packed};
    RarPackedSource s = {MemorySource::read, &source};
    Bytes out(size);
    RarOutput output;
    output.data = out.data();
    output.size = size;
    unpackMember(state.get(), window.data(), flags, size, &output, s);
    out.resize(output.delivered);
    return out;
  }
};

HuffmanTable table(const std::vector<std::uint8_t>& lengths) {
  HuffmanTable t;
  buildHuffmanTable(&t, lengths.data(), std::uint32_t(lengths.size()));
  return t;
}

// Decodes symbols from a bit text such as "0 10 11".
std::vector<std::uint32_t> decodeBits(const HuffmanTable& t, const std::string& bits, int count) {
  RarBitInput in = {};
  std::uint32_t n = 0;
  for (char c : bits) {
    if (c == ' ') continue;
    if (c == '1') in.bytes[n / 8] |= std::uint8_t(0x80 >> (n % 8));
    ++n;
  }
  std::vector<std::uint32_t> out;
  for (int i = 0; i < count; ++i) out.push_back(decodeSymbol(&in, t));
  return out;
}

TEST(RarHuffman, CanonicalCodesByLengthThenSymbol) {
  // Length 1: symbol 1 = 0; length 2: symbol 0 = 10; length 3: symbols 2
  // and 3 = 110 and 111; symbol 4 has no code.
  HuffmanTable t = table({2, 1, 3, 3, 0});
  EXPECT_EQ(decodeBits(t, "0 10 110 111 0", 5), (std::vector<std::uint32_t>{1, 0, 2, 3, 1}));
  // Fifteen-bit codes at the bottom of the range.
  std::vector<std::uint8_t> deep(20, 0);
  for (int i = 0; i < 14; ++i) deep[i] = std::uint8_t(i + 1);
  deep[14] = 15;
  deep[15] = 15;
  HuffmanTable d = table(deep);
  EXPECT_EQ(decodeBits(d, "111111111111110 111111111111111 0", 3),
            (std::vector<std::uint32_t>{14, 15, 0}));
}

TEST(RarHuffman, DamagedLengthSetsStayInRange) {
  // Incomplete: one code of length 1; the other half of the range lands past
  // the symbols with a code and reads position 0.
  HuffmanTable one = table({0, 0, 1});
  EXPECT_EQ(decodeBits(one, "0 1111111111111111", 2), (std::vector<std::uint32_t>{2, 2}));
  // No code at all: every lookup takes 15 bits and gives position 0.
  HuffmanTable none = table(std::vector<std::uint8_t>(298, 0));
  EXPECT_EQ(decodeBits(none, "1010", 1), (std::vector<std::uint32_t>{0}));
  // Over-full: 298 codes of length 1.
  HuffmanTable full = table(std::vector<std::uint8_t>(298, 1));
  for (std::uint32_t s : decodeBits(full, "0 1 1 0 1", 5)) EXPECT_LT(s, 298u);
  std::vector<std::uint8_t> mixed(298);
  for (std::size_t i = 0; i < mixed.size(); ++i) mixed[i] = std::uint8_t(1 + i % 15);
  HuffmanTable m = table(mixed);
  for (std::uint32_t s : decodeBits(m, std::string(400, '1'), 20)) EXPECT_LT(s, 298u);
}

TEST(RarHuffman, QuickLookupAgreesWithTheFullSearch) {
  // Complete, incomplete and over-full length sets; every look-ahead value.
  std::uint32_t state = 7;
  for (int round = 0; round < 12; ++round) {
    std::vector<std::uint8_t> lengths(round % 2 ? 298 : 19);
    for (auto& l : lengths) {
      state = state * 1664525u + 1013904223u;
      l = std::uint8_t((state >> 24) % (round < 4 ? 16 : 9 + round));
      if (l > 15) l = 0;
    }
    HuffmanTable t = table(lengths);
    for (std::uint32_t v = 0; v < 65536; v += 2) {
      RarBitInput in = {};
      in.bytes[0] = std::uint8_t(v >> 8);
      in.bytes[1] = std::uint8_t(v);
      std::uint32_t index;
      std::uint32_t length = lookupCode(t, v, &index);
      ASSERT_EQ(decodeSymbol(&in, t), t.symbols[index]) << round << " " << v;
      ASSERT_EQ(in.pos * 8 + in.bit, length) << round << " " << v;
    }
  }
}

TEST(RarAudio, WeightsMoveAtEvery32ndByteAndStayWithinBounds) {
  // {smallest error sum, weight's start, weight afterwards}; symbol 0 on a
  // fresh channel adds nothing to any sum, so the sums set here decide.
  const struct {
    std::vector<int> smallest;
    int start;
    int expected;
  } cases[] = {
      {{1}, -16, -17}, {{1}, -17, -17}, {{2}, 15, 16}, {{2}, 16, 16}, {{9}, 0, -1},
      {{10}, 3, 4},    {{0}, 5, 5},     {{3, 4}, 0, -1},  // a tie: the lower index
  };
  auto d = std::make_unique<Rar20Decoder>();
  Bytes window(rarWindowSize);
  for (const auto& c : cases) {
    resetDecoder(d.get(), window.data());
    AudioChannel& ch = d->channels[0];
    int weight = c.smallest[0] == 0 ? 0 : (c.smallest[0] - 1) / 2;
    ch.k[weight] = c.start;
    for (int b = 0; b < 31; ++b) decodeAudioByte(d.get(), 0);
    EXPECT_EQ(ch.k[weight], c.start) << "no change before the 32nd byte";
    for (auto& e : ch.errors) e = 1000000;
    for (int m : c.smallest) ch.errors[m] = 0;
    decodeAudioByte(d.get(), 0);
    EXPECT_EQ(ch.k[weight], c.expected) << c.smallest[0] << " from " << c.start;
    EXPECT_EQ(ch.errors[c.smallest[0]], 0u);
  }
  // A long run of arbitrary symbols never leaves the bounds.
  resetDecoder(d.get(), window.data());
  std::uint32_t state = 1;
  for (int i = 0; i < 100000; ++i) {
    state = state * 1664525u + 1013904223u;
    decodeAudioByte(d.get(), state >> 24);
    for (std::int32_t k : d->channels[0].k) ASSERT_TRUE(k >= -17 && k <= 16) << k;
  }
}

TEST(RarDecoder, StreamsThatEndEarlyStopSoon) {
  Decoder dec;
  // All zero bits: empty tables, then literals 0 until the data run out.
  Bytes zeros(100, 0);
  Bytes out = dec.unpack(zeros, 1000000);
  EXPECT_LT(out.size(), 1000u);
  EXPECT_EQ(out, Bytes(out.size(), 0));
  // A real stream with a size far above what it holds: its bytes, then a
  // bounded tail decoded from the zeros behind the data.
  rar20::Script s;
  s.beginMember();
  s.block();
  s.compress(rartest::textData(5000, 1));
  auto m = rar20::encode(s)[0];
  out = dec.unpack(m.packed, 4000000);
  ASSERT_GE(out.size(), m.plain.size());
  EXPECT_LE(out.size(), m.plain.size() + 16 * 260);
  EXPECT_TRUE(std::equal(m.plain.begin(), m.plain.end(), out.begin()));
  // Random bytes of every kind: decoding always ends, quickly.
  auto start = std::chrono::steady_clock::now();
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    Bytes noise = rartest::noiseData(64 + seed * 37, seed);
    out = dec.unpack(noise, 2000000);
    EXPECT_LE(out.size(), 2000000u);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

TEST(RarDecoder, OutputIsNeverWrittenPastTheSize) {
  rar20::Script s;
  s.beginMember();
  s.block();
  s.compress(rartest::textData(3000000, 2));  // flushes at every window turn
  auto m = rar20::encode(s)[0];
  Decoder dec;
  for (std::uint32_t size : {0u, 1u, 3000u, 1048576u + 5u, 2999999u, 3000000u}) {
    Bytes out = dec.unpack(m.packed, size);
    EXPECT_EQ(out.size(), size);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), m.plain.begin())) << size;
  }
}

TEST(RarDecoder, HistoryBeforeTheStartReadsZeros) {
  rar20::Script s;
  s.beginMember();
  s.block();
  s.lastMatch();         // right after a reset: length 0, distance 0 stored
  s.literal('q');
  s.recentMatch(0, 3);   // distance 0: the same window positions, still zero
  s.longMatch(4, 1000);  // before the start of the output
  s.literal('z');
  s.longMatch(6, 1048576);
  auto m = rar20::encode(s)[0];
  Bytes expected = {'q', 0, 0, 0, 0, 0, 0, 0, 'z', 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(m.plain, expected);
  Decoder dec;
  EXPECT_EQ(dec.unpack(m.packed, std::uint32_t(expected.size())), expected);
}

TEST(RarDecoder, EmptyMemberStillReadsItsTables) {
  rar20::Script s;
  s.beginMember();
  s.block();  // this member's only content: the table set
  s.beginMember(true);
  s.literals({'o', 'k'});
  auto members = rar20::encode(s);
  Decoder dec;
  EXPECT_EQ(dec.unpack(members[0].packed, 0), Bytes());
  EXPECT_EQ(dec.unpack(members[1].packed, 2, rarSolidFlag), (Bytes{'o', 'k'}));
}

}  // namespace
