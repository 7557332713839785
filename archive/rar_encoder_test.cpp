// Round trips through the test-side encoder: each scenario's archive must
// give back every member's bytes with our reader, and the same sizes and
// CRCs with an outside decoder (node-unrar-js), which shows the encoder
// speaks the real format and not just our reading of it.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "archive/rar_reader.h"
#include "support/rar20_encoder.h"
#include "support/rar_archive_writer.h"
#include "support/rar_test_support.h"
#include "support/test_sources.h"

namespace {

using rar20::BlockPlan;
using rar20::Script;
using Bytes = std::vector<std::uint8_t>;

BlockPlan lz(bool delta = false) { return BlockPlan{false, 1, delta}; }
BlockPlan audio(int channels, bool delta = false) { return BlockPlan{true, channels, delta}; }

Bytes slice(const Bytes& b, std::size_t from, std::size_t count) {
  return Bytes(b.begin() + from, b.begin() + from + count);
}

// Every match kind by hand, with the decoder's length rules at the edges.
Script matchesScript() {
  Script s;
  s.beginMember();
  s.block(lz());
  s.literals({'R', 'a', 'r', '!'});
  s.longMatch(10, 1);       // distance 1, length 10: the last byte ten times
  s.shortMatch(3);          // length 2
  s.recentMatch(0, 5);      // the latest distance again (3)
  s.recentMatch(1, 4);      // the second latest (1)
  s.lastMatch();            // length 4 at distance 1
  s.compress(rartest::textData(9000, 1));
  s.longMatch(4, 8192);     // slot 0 at 8192: 3 + 1
  s.longMatch(5, 8192);
  s.literals(rartest::noiseData(300, 2));
  s.longMatch(3, 300);
  s.recentMatch(0, 3);      // slot 0 at 300: 2 + 1
  s.compress(rartest::textData(270000, 3));
  s.longMatch(5, 262144);   // slot 0 at 262144: 3 + 2
  s.recentMatch(0, 260);    // the longest repeat at that distance
  s.recentMatch(2, 100);
  s.recentMatch(3, 50);
  s.longMatch(259, 70000);  // the longest long match there: 3 + 255 + 1
  s.lastMatch();
  return s;
}

Script tablesScript() {
  Script s;
  s.beginMember();
  s.block(lz());
  s.compress(rartest::textData(20000, 4));
  s.block(lz(true));  // delta-coded against the set before
  s.compress(rartest::textData(20000, 5));
  s.block(lz(false));
  s.literals(rartest::noiseData(2000, 6));
  s.block(audio(2));
  s.audio(rartest::audioData(6000, 2, 7));
  s.block(audio(2, true));
  s.audio(rartest::audioData(6000, 2, 8));
  s.block(lz(false));
  s.compress(rartest::textData(5000, 9));
  return s;
}

Script audioScript() {
  Script s;
  s.beginMember();
  s.block(audio(3));
  s.audio(rartest::audioData(9002, 3, 10));  // ends with channel 2 next
  s.block(audio(2));                          // so this set starts at channel 0
  s.audio(rartest::audioData(8001, 2, 11));
  s.block(audio(4));
  s.audio(rartest::audioData(12000, 4, 12));
  s.block(audio(4, true));
  s.audio(rartest::audioData(4003, 4, 13));
  s.block(audio(1));
  s.audio(rartest::audioData(7000, 1, 14));
  s.block(lz());
  s.compress(rartest::textData(3000, 15));
  s.block(audio(1));
  s.audio(rartest::noiseData(3000, 16));  // the weights wander
  return s;
}

Script solidScript() {
  Script s;
  Bytes text = rartest::textData(60000, 17);
  s.beginMember();
  s.block(lz());
  s.compress(slice(text, 0, 20000));
  s.beginMember(true);  // matches reach into the member before
  s.compress(slice(text, 0, 15000));
  s.beginMember(true);
  s.block(audio(2));
  s.audio(rartest::audioData(10000, 2, 18));
  s.beginMember(true);
  s.audio(rartest::audioData(5000, 2, 19));
  s.block(lz(true));
  s.compress(slice(text, 20000, 30000));
  s.beginMember(true);
  s.compress(slice(text, 5000, 30000));
  return s;
}

// Several MB: the window wraps three times; a match reaches back exactly
// 1048576 bytes, onto the same window position.
Script bigScript() {
  Bytes noise = rartest::noiseData(262144, 20);
  Script s;
  s.beginMember();
  s.block(lz());
  s.compress(noise);
  s.compress(rartest::textData(1048576 - 262144, 21));
  s.longMatch(260, 1048576);
  s.compress(slice(noise, 260, noise.size() - 260));
  s.compress(rartest::textData(2200000, 22));
  s.block(audio(2));
  s.audio(rartest::audioData(300000, 2, 23));
  return s;
}

// Members that end with a table change in their last bytes, one of them
// with exactly 8192 packed bytes: the refill at its end reads nothing while
// the change still stands in the buffer. The next member must use the new
// tables (its tiny alphabet keeps the change short).
Script trailingScript(std::size_t noiseBytes) {
  Bytes ab = rartest::noiseData(3000, 24);
  for (auto& b : ab) b = 'a' + (b & 1);
  Script s;
  s.beginMember();
  s.block(lz());
  s.literals(rartest::noiseData(noiseBytes, 25));
  s.block(lz());
  s.beginMember(true);
  s.literals(ab);
  s.block(lz(true));
  s.beginMember(true);
  s.compress(rartest::textData(4000, 26));
  s.block(audio(1));
  s.beginMember(true);
  s.audio(rartest::audioData(3000, 1, 27));
  return s;
}

Script trailing8192Script() {
  for (std::size_t n = 7800; n < 8300; ++n) {
    Script s = trailingScript(n);
    if (rar20::encode(s)[0].packed.size() == 8192) return s;
  }
  throw std::logic_error("no member of 8192 packed bytes");
}

struct Scenario {
  const char* name;
  std::function<Script()> script;
  bool solid;
};

const Scenario scenarios[] = {
    {"matches", matchesScript, false}, {"tables", tablesScript, false},
    {"audio", audioScript, false},     {"solid", solidScript, true},
    {"big", bigScript, false},         {"trailing", trailing8192Script, true},
};

struct Built {
  std::string path;
  Bytes archive;
  std::vector<rar20::EncodedMember> members;
};

// Each scenario is encoded once per run and shared by the tests.
const Built& build(const Scenario& sc) {
  static std::map<std::string, Built> cache;
  auto found = cache.find(sc.name);
  if (found != cache.end()) return found->second;
  Built& b = cache[sc.name];
  b.members = rar20::encode(sc.script());
  std::vector<RarMemberPlan> plans;
  for (std::size_t i = 0; i < b.members.size(); ++i)
    plans.push_back(compressedMember("m" + std::to_string(i) + ".bin", b.members[i]));
  b.path = rartest::tempPath(std::string(sc.name) + ".rar");
  b.archive = buildRarArchive(plans, sc.solid);
  EXPECT_TRUE(writeBytes(b.path, b.archive));
  return b;
}

TEST(RarEncoderRoundTrip, OurReaderGivesBackEveryMember) {
  for (const Scenario& sc : scenarios) {
    const Built& b = build(sc);
    TestSource archive(SourceKind::Memory, b.archive);
    for (std::size_t i = 0; i < b.members.size(); ++i) {
      const Bytes& plain = b.members[i].plain;
      unsigned char* data = nullptr;
      std::uint32_t delivered = 0;
      std::string name = "m" + std::to_string(i) + ".bin";
      ASSERT_EQ(rarExtractMember(archive.source(), name.c_str(), 0x7FFFFFFF, &data, &delivered),
                RarMemberStatus::Extracted)
          << sc.name << " " << name;
      EXPECT_EQ(delivered, plain.size()) << sc.name << " " << name;
      EXPECT_TRUE(delivered == plain.size() && std::equal(plain.begin(), plain.end(), data))
          << sc.name << " " << name;
      std::free(data);
    }
  }
}

TEST(RarEncoderRoundTrip, ScriptsMeanWhatTheTestsSay) {
  Bytes m = rar20::encode(matchesScript())[0].plain;
  EXPECT_EQ(std::string(m.begin(), m.begin() + 25), "Rar!!!!!!!!!!!" "!!" "!!!!!" "!!!!");
  EXPECT_EQ(build(scenarios[4]).members[0].plain.size(), 3810720u);
  const Built& t = build(scenarios[5]);
  EXPECT_EQ(t.members[0].packed.size(), 8192u);
}

TEST(RarEncoderRoundTrip, OutsideDecoderAgrees) {
  std::string skip;
  for (const Scenario& sc : scenarios) {
    const Built& b = build(sc);
    std::vector<rartest::OutsideMember> got;
    std::string error;
    if (!rartest::outsideExtract(b.path, &got, &error, &skip)) GTEST_SKIP() << skip;
    EXPECT_EQ(error, "") << sc.name;
    ASSERT_EQ(got.size(), b.members.size()) << sc.name;
    for (std::size_t i = 0; i < got.size(); ++i) {
      const Bytes& plain = b.members[i].plain;
      EXPECT_EQ(got[i].size, plain.size()) << sc.name << " member " << i;
      EXPECT_EQ(got[i].crc, crc32(0, plain.data(), uInt(plain.size()))) << sc.name << " member " << i;
    }
  }
}

}  // namespace
