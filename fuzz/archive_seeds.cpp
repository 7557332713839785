// The ZIP and RAR seeds, built with the tests' archive writers.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_seeds.h"
#include "support/rar20_encoder.h"
#include "support/rar_archive_writer.h"
#include "support/rar_test_support.h"
#include "support/zip_samples.h"
#include "support/zip_writer.h"

namespace {

using rar20::BlockPlan;
using rar20::Script;

// LZ blocks always carry one channel, and audio blocks never set delta.
BlockPlan lz(bool delta = false) { return BlockPlan{false, 1, delta}; }
BlockPlan audio(int channels) { return BlockPlan{true, channels, false}; }

// The script's members, named m0.a78, m1.a78 ..., then a stored member.
std::string rarArchive(const Script& script, bool solid) {
  // Compressed members come first, named by their index, and the stored member is always last;
  // `solid` goes only to buildRarArchive.
  std::vector<RarMemberPlan> plans;
  std::vector<rar20::EncodedMember> members = rar20::encode(script);
  for (std::size_t i = 0; i < members.size(); ++i) {
    plans.push_back(compressedMember("m" + std::to_string(i) + ".a78", members[i]));
  }
  plans.push_back(storedMember("stored.a78", rartest::textData(100, 9)));
  std::vector<std::uint8_t> bytes = buildRarArchive(plans, solid);
  return std::string(bytes.begin(), bytes.end());
}

// Every kind of LZ symbol, and a table set sent as changes.
Script lzScript() {
  Script s;
  s.beginMember();
  s.block(lz());
  s.literals({'a', 'b', 'c'});
  s.longMatch(10, 1);
  s.shortMatch(2);
  s.recentMatch(0, 4);
  s.lastMatch();
  s.compress(rartest::textData(3000, 30));
  s.block(lz(true));
  s.compress(rartest::textData(1000, 31));
  return s;
}

Script audioScript(int channels) {
  Script s;
  s.beginMember();
  s.block(audio(channels));
  s.audio(rartest::audioData(1500, channels, 32));
  // The second block drops one channel but never goes below one, so 3 channels give 2 and 1 stays
  // 1; its data is always 500 samples of one channel.
  s.block(audio(channels > 1 ? channels - 1 : 1));
  s.audio(rartest::audioData(500, 1, 33));
  return s;
}

// Three members of one stream: LZ, LZ going on, then audio.
Script solidScript() {
  Script s;
  s.beginMember();
  s.block(lz());
  s.compress(rartest::textData(2000, 34));
  s.block(lz());
  // beginMember(true) marks a member that goes on from the previous member's stream; the first
  // member starts that stream.
  s.beginMember(true);
  s.compress(rartest::textData(1500, 34));
  // The audio block is set before the third member begins, so all of that member's data is audio.
  s.block(audio(2));
  s.beginMember(true);
  s.audio(rartest::audioData(800, 2, 35));
  return s;
}

}  // namespace

Seeds zipSeeds() {
  return {
      {"two-members.zip", baseZip()},
      {"descriptors.zip", makeZip({{"a.a78", sampleText(900), true, true},
                                   {"b.bin", sampleBinary(300), false, true},
                                   {"e", "", true, false}})},
      {"comment.zip", makeZip({{"c.a78", sampleText(400), true, false}}, std::string(2500, '#'))},
  };
}

Seeds rarSeeds() {
  Seeds seeds = {{"lz.rar", rarArchive(lzScript(), false)}};
  // Channel counts 1 to 4 give audio1.rar to audio4.rar; with lz.rar and solid.rar that makes six
  // seeds, and only solid.rar is built solid.
  for (int channels = 1; channels <= 4; ++channels) {
    seeds.push_back({"audio" + std::to_string(channels) + ".rar", rarArchive(audioScript(channels), false)});
  }
  seeds.push_back({"solid.rar", rarArchive(solidScript(), true)});
  return seeds;
}
