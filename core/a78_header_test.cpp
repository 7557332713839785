#include "core/a78_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr std::size_t dataSize = 32768;

// A clean version 4 header over 32K of data: linear mapper, NTSC, two
// joysticks, the title, the size and the end text where they belong.
std::vector<unsigned char> cleanImage() {
  std::vector<unsigned char> image(128 + dataSize, 0);
  image[0] = 4;
  std::memcpy(&image[1], "ATARI7800", 9);
  std::memcpy(&image[17], "Clean Game", 10);
  image[51] = 0x80;  // 32768, big-endian in bytes 49-52
  image[55] = 1;
  image[56] = 1;
  std::memcpy(&image[100], "ACTUAL CART DATA STARTS HERE", 28);
  return image;
}

std::vector<std::string> findingsOf(const std::vector<unsigned char>& image, TvSystem expected = TvSystem::Unstated) {
  return a78HeaderFindings(image.data(), image.size(), expected);
}

TEST(A78Header, ACleanHeaderHasNoFindings) {
  EXPECT_TRUE(findingsOf(cleanImage()).empty()) << joinFindings(findingsOf(cleanImage()));
  // Blank padding is as good as zeros, and a header that says PAL suits a
  // PAL entry.
  std::vector<unsigned char> image = cleanImage();
  std::memset(&image[10], ' ', 7);
  image[57] = 0x01;
  EXPECT_TRUE(findingsOf(image, TvSystem::Pal).empty()) << joinFindings(findingsOf(image, TvSystem::Pal));
  // Supergame banking named in both places, as version 4 wants.
  image = cleanImage();
  image[54] = 0x02;
  image[64] = 1;
  image[65] = 0x84;  // bankset ROM, EXROM at $4000
  image[67] = 0x05;  // POKEY at $4000
  EXPECT_TRUE(findingsOf(image).empty()) << joinFindings(findingsOf(image));
}

// Each case damages one thing of the clean header and must bring exactly
// the one finding that names it.
TEST(A78Header, EachFaultIsOneFinding) {
  struct Case {
    const char* finding;
    std::function<void(std::vector<unsigned char>&)> damage;
    TvSystem expected = TvSystem::Unstated;
  };
  const std::vector<Case> cases = {
      {"version: 7 is none of 1 to 4", [](auto& i) { i[0] = 7; }},
      {"magic: \"ATARI7800\" not zero- or blank-padded", [](auto& i) { i[12] = 'X'; }},
      {"title: empty", [](auto& i) { std::memset(&i[17], 0, 32); }},
      {"title: empty", [](auto& i) { std::memset(&i[17], ' ', 32); }},
      {"title: holds bytes that are not printable text", [](auto& i) { i[18] = 0x07; }},
      {"title: bytes after its end", [](auto& i) { i[40] = 'Z'; }},
      {"ROM size: field 16384, data 32768", [](auto& i) { i[51] = 0x40; }},
      {"cart type: 0x0102 names 2 bank-switching schemes",
       [](auto& i) { i[53] = 0x01; i[54] = 0x02; i[64] = 1; }},
      {"controller 2: 13 is no controller", [](auto& i) { i[56] = 13; }},
      {"TV type: unknown bits 0x08", [](auto& i) { i[57] = 0x08; }},
      {"TV type: NTSC, the table says PAL", [](auto&) {}, TvSystem::Pal},
      {"TV type: PAL, the table says NTSC", [](auto& i) { i[57] = 0x01; }, TvSystem::Ntsc},
      {"save device: unknown bits 0x04", [](auto& i) { i[58] = 0x04; }},
      {"reserved bytes 59-62: not zero", [](auto& i) { i[60] = 1; }},
      {"slot passthrough: unknown bits 0x02", [](auto& i) { i[63] = 0x02; }},
      {"mapper: 5 is none of 0 to 4", [](auto& i) { i[64] = 5; }},
      {"mapper: 2 disagrees with cart type 0x0000", [](auto& i) { i[64] = 2; }},
      {"mapper options: 0x04 unknown for mapper 0", [](auto& i) { i[65] = 0x04; }},
      {"audio: POKEY place 6 unknown", [](auto& i) { i[67] = 0x06; }},
      {"audio: unknown bits 0x0100", [](auto& i) { i[66] = 0x01; }},
      {"interrupt: unknown bits 0x0008", [](auto& i) { i[69] = 0x08; }},
      {"reserved bytes 70-99: not zero", [](auto& i) { i[99] = 1; }},
      {"end text: missing", [](auto& i) { i[127] = 'S'; }},
      // Fields a version lacks are reserved there.
      {"mapper: set in a version 3 header", [](auto& i) { i[0] = 3; i[64] = 1; }},
      {"slot passthrough: set in a version 2 header", [](auto& i) { i[0] = 2; i[63] = 1; }},
      {"TV type: unknown bits 0x04", [](auto& i) { i[0] = 3; i[57] = 0x04; }},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> image = cleanImage();
    c.damage(image);
    EXPECT_EQ(joinFindings(findingsOf(image, c.expected)), c.finding);
  }
}

// More than 48K of data cannot be mapped without bank switching; a version
// 4 header that names none in either place brings the one finding.
TEST(A78Header, LargeDataNeedsBankSwitching) {
  std::vector<unsigned char> image(128 + 131072, 0);
  std::vector<unsigned char> clean = cleanImage();
  std::copy(clean.begin(), clean.begin() + 128, image.begin());
  image[50] = 0x02;
  image[51] = 0x00;  // 131072
  EXPECT_EQ(joinFindings(findingsOf(image)), "cart type: no bank switching for 131072 bytes of data");
}

TEST(A78Header, TheTvSystemOfAName) {
  const std::vector<std::pair<const char*, TvSystem>> cases = {
      {"Asteroids (USA)", TvSystem::Ntsc},
      {"Asteroids (Europe)", TvSystem::Pal},
      {"Asteroids (PAL) [!]", TvSystem::Pal},
      {"Asteroids (NTSC) (Proto)", TvSystem::Ntsc},
      {"Asteroids (USA, Europe)", TvSystem::Unstated},
      {"Asteroids (Europe, Australia)", TvSystem::Pal},
      {"Asteroids", TvSystem::Unstated},
      {"Palace (Proto)", TvSystem::Unstated},
      {"Eurocopter (Europeans)", TvSystem::Unstated},
      {"Unclosed (PAL", TvSystem::Unstated},
  };
  for (const auto& [name, system] : cases) EXPECT_EQ(tvSystemOfName(name), system) << name;
}

// Only the 128 header bytes are read, whatever they hold: every byte value
// at every place gives findings without reading past the header.
TEST(A78Header, ReadsNothingBeyondTheHeader) {
  for (std::size_t at = 0; at < 128; ++at) {
    for (int value : {0x00, 0x20, 0x7f, 0xff}) {
      std::vector<unsigned char> header = cleanImage();
      header.resize(128);
      header[at] = static_cast<unsigned char>(value);
      // The size is the image's, but only the header exists in memory.
      a78HeaderFindings(header.data(), 128 + dataSize, TvSystem::Pal);
    }
  }
  EXPECT_TRUE(a78HeaderFindings(cleanImage().data(), 127, TvSystem::Unstated).empty());
}

}  // namespace
