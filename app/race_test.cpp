// Races with another program, played at the very moment they would strike
// through the platform's seams: a folder swapped for a link between the
// listing and the descent, files whose names are exchanged between reading
// and moving. Whole runs inside the test process.
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/driver.h"
#include "platform/platform.h"
#include "romdb/builtin_table.h"
#include "support/a78_image.h"
#include "support/program_runner.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

fs::path gRoot;  // the seams are plain functions: what they act on

class Race : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root.ok());
    gRoot = root.path();
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    setenv("NUVO7800_HOME", (gRoot / "state").c_str(), 1);
    // The collect folder is "temp" in the home folder.
    const char* home = std::getenv("HOME");
    if (home != nullptr) oldHome = home;
    setenv("HOME", (gRoot / "home").c_str(), 1);
    fs::create_directories(gRoot / "home" / "temp");
  }
  void TearDown() override {
    raceSeam = RaceSeam();
    EXPECT_EQ(chdir(previous), 0);
    unsetenv("NUVO7800_HOME");
    setenv("HOME", oldHome.c_str(), 1);
  }

  int run(std::vector<const char*> words) {
    EXPECT_EQ(chdir((gRoot / "work").c_str()), 0);
    words.insert(words.begin(), "nuvo7800");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = runProgram(static_cast<int>(words.size()), words.data());
    out = testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    return status;
  }

  TempFolder root{"nuvo-race-"};
  char previous[PATH_MAX] = "";
  std::string oldHome;
  std::string out;
};

const std::uint32_t colorSelectorCrc = knownEntryCrc(KnownRomTable[17]);
const std::uint32_t senso2Crc = knownEntryCrc(KnownRomTable[105]);

// The sub-folder the walk listed becomes a link to a folder outside the tree
// just before the walk goes into it.
void swapFolderForLink(const char* name) {
  fs::path folder = gRoot / "work" / name;
  fs::rename(folder, gRoot / "moved-away");
  fs::create_directory_symlink(gRoot / "outside", folder);
}

TEST_F(Race, TheWalkNeverFollowsAFolderSwappedForALink) {
  writeFile(gRoot / "work" / "sub" / "inside.a78", makeA78Image(16512, colorSelectorCrc));
  writeFile(gRoot / "outside" / "theirs.a78", makeA78Image(16512, senso2Crc));
  raceSeam.beforeEnteringFolder = swapFolderForLink;
  for (const char* mode : {"listd", "moveit"}) {
    SCOPED_TRACE(mode);
    run({mode});
    EXPECT_EQ(out.find("theirs"), std::string::npos) << out;
    EXPECT_TRUE(fs::exists(gRoot / "outside" / "theirs.a78"));
    // Back as it was for the next mode.
    fs::remove(gRoot / "work" / "sub");
    fs::rename(gRoot / "moved-away", gRoot / "work" / "sub");
  }
  // What lies outside the tree is still missing: it was never counted.
  EXPECT_NE(readBytes(gRoot / "work" / "7800Miss.txt").find("Senso 7800 DX2"), std::string::npos);
}

// Another program exchanges two files' names after the first was read: the
// name no longer names the bytes that earned its new name.
void exchangeNames(const char* from) {
  if (std::string(from) != "a.a78") return;
  fs::rename(gRoot / "work" / "a.a78", gRoot / "work" / "swap");
  fs::rename(gRoot / "work" / "b.a78", gRoot / "work" / "a.a78");
  fs::rename(gRoot / "work" / "swap", gRoot / "work" / "b.a78");
}

// Before the identity is checked, and between the check and the move:
// either way the name that would have gone to the wrong bytes is refused.
TEST_F(Race, AFileIsMovedOnlyWhileItIsTheFileThatWasRead) {
  std::string first = makeA78Image(16512, colorSelectorCrc), second = makeA78Image(16512, senso2Crc);
  for (int moment = 0; moment < 2; ++moment) {
    SCOPED_TRACE(moment == 0 ? "before the check" : "after the check");
    fs::remove_all(gRoot / "work");
    writeFile(gRoot / "work" / "a.a78", first);
    writeFile(gRoot / "work" / "b.a78", second);
    raceSeam = RaceSeam();
    (moment == 0 ? raceSeam.beforeMovingFile : raceSeam.afterCheckingFile) = exchangeNames;
    run({"rename", "NODB"});
    EXPECT_NE(out.find("a.a78 changed since it was read: not moved ... skipping\n"), std::string::npos) << out;
    // Whatever was moved carries the name its own bytes earn.
    for (const auto& file : fs::directory_iterator(gRoot / "work" / "7800Ren")) {
      std::string bytes = readBytes(file.path());
      std::string name = file.path().filename().string();
      if (name.rfind("Color Selector", 0) == 0) {
        EXPECT_EQ(bytes, first) << name;
      } else if (name.rfind("Senso 7800 DX2", 0) == 0) {
        EXPECT_EQ(bytes, second) << name;
      }
    }
  }
}

}  // namespace
