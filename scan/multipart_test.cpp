/*
 * Tests joinMultipart against parts written into a fresh temporary folder. Each case starts with
 * 1024 bytes of 'F' as the first part in the buffer, writes the further parts beside it, and
 * checks the returned size, the console text and the joined .smd file. SetUp changes into the
 * folder and TearDown changes back, so bare part names resolve inside it.
 */
#include "scan/multipart.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/image_buffer.h"
#include "platform/platform.h"
#include "support/program_runner.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Each case runs in a fresh folder holding the first part in the buffer.
class Multipart : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.ok());
    previous = fs::current_path();
    fs::current_path(folder.path());
    ASSERT_TRUE(buffer.reserve(walkBufferSize));
    // Only the first 1024 bytes are set, matching the size that join always passes as the first
    // part's.
    std::memset(buffer.data(), 'F', 1024);
  }
  void TearDown() override { fs::current_path(previous); }
  std::size_t join(const char* name) {
    // Standard output is captured: the expected console text holds both the scanning message and
    // the length lines.
    testing::internal::CaptureStdout();
    std::size_t size = joinMultipart(buffer, name, 1024);
    console = testing::internal::GetCapturedStdout();
    return size;
  }
  TempFolder folder{"nuvo-multipart-"};
  ImageBuffer buffer;
  fs::path previous;
  std::string console;
};

TEST_F(Multipart, PartsContributeWholeKibAndSkipA512ByteHeader) {
  // 2560 % 1024 = 512, so the header is read past and 2048 bytes follow; Name.3's remainder of 40
  // leaves 2048 read; Name.4's 400 bytes are at most 512 and add nothing, though its length is
  // still printed.
  writeFile("Name.2", std::string(512, 'h') + std::string(2048, 'a'));  // 2560: header skipped
  writeFile("Name.3", std::string(2048, 'b') + std::string(40, 'x'));   // 2088: tail dropped
  writeFile("Name.4", std::string(400, 'c'));                          // too small, still listed
  EXPECT_EQ(join("Name.1"), 1024u + 2048u + 2048u);
  EXPECT_EQ(console, "Scanning Multipart file Name.2\nlen: 2560\nlen: 2088\nlen: 400\n");
  std::string joined = readFile("Name.smd");
  EXPECT_EQ(joined, std::string(1024, 'F') + std::string(2048, 'a') + std::string(2048, 'b'));
}

TEST_F(Multipart, LetterSchemeNeedsTheSfPrefix) {
  writeFile("sfgameb.078", std::string(1024, 'b'));
  EXPECT_EQ(join("sfgamea.078"), 2048u);
  EXPECT_TRUE(fileExists("sfgame.smd"));
  writeFile("GameB.078", std::string(1024, 'b'));
  EXPECT_EQ(join("GameA.078"), 1024u);
  EXPECT_EQ(console, "");
}

TEST_F(Multipart, NothingToJoinWritesNothing) {
  EXPECT_EQ(join("Name.1"), 1024u);
  EXPECT_EQ(join("Game.1.078"), 1024u);  // number scheme: looks for Game.1.079
  EXPECT_EQ(console, "");
  EXPECT_FALSE(fileExists("Name.smd"));
}

TEST_F(Multipart, SmallPartsOnlyStillWriteTheJoinedFile) {
  writeFile("Tiny.2", std::string(512, 't'));
  EXPECT_EQ(join("Tiny.1"), 1024u);
  EXPECT_TRUE(fileExists("Tiny.smd"));
}

TEST_F(Multipart, AJoinNeverRunsPastTheBuffer) {
  // Three parts of 100 KiB overflow the 213120 + 65536 bytes of room.
  for (const char* name : {"Big.2", "Big.3", "Big.4"}) writeFile(name, std::string(100 * 1024, 'z'));
  // appendPart never reads past capacity plus imageBufferSpare, so the total stops exactly at that
  // room; the expected value takes the capacity after reserve to be walkBufferSize.
  EXPECT_EQ(join("Big.1"), walkBufferSize + imageBufferSpare);
}

}  // namespace
