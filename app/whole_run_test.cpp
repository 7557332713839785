// Whole runs inside the test process: every run makes its own state, so two
// runs in one process, with the built-in table and with a DAT, see nothing
// of each other.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/driver.h"
#include "romdb/builtin_table.h"
#include "support/a78_image.h"
#include "support/program_runner.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// One folder to run in and a state folder of its own; runs go through
// runProgram in this process, with the console captured.
class WholeRun : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root.ok());
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    setenv("NUVO7800_HOME", (root / "state").c_str(), 1);
  }
  void TearDown() override {
    EXPECT_EQ(chdir(previous), 0);
    unsetenv("NUVO7800_HOME");
  }

  // Runs the program in `folder` (below the root); returns its exit status
  // and keeps what it printed.
  int run(const std::string& folder, std::vector<const char*> words) {
    fs::create_directories(at(folder));
    EXPECT_EQ(chdir(at(folder).c_str()), 0);
    words.insert(words.begin(), "nuvo7800");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = runProgram(static_cast<int>(words.size()), words.data());
    out = testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    return status;
  }

  fs::path at(const std::string& relative) const { return fs::path(root.path()) / relative; }

  TempFolder root{"nuvo-whole-run-"};
  char previous[PATH_MAX] = "";
  std::string out;
};

const std::uint32_t colorSelector = knownEntryCrc(KnownRomTable[17]);
const char* const colorSelectorName = "Color Selector Demo (2003) (PD)";

// A rename run remembers the targets it filled and its folders made; a
// second run in another folder must start from nothing, or it would send
// the same name to the duplicates folder.
TEST_F(WholeRun, SecondRenameStartsAfresh) {
  for (const char* folder : {"one", "two"}) {
    SCOPED_TRACE(folder);
    writeFile(at(folder) / "x.a78", makeA78Image(16512, colorSelector));
    EXPECT_EQ(run(folder, {"rename", "NODB"}), 0);
    EXPECT_TRUE(fs::exists(at(folder) / "7800Ren" / (std::string(colorSelectorName) + ".a78")));
    EXPECT_FALSE(fs::exists(at(folder) / "7800Dupes"));
    EXPECT_EQ(readBytes(at(folder) / "7800Have.txt"),
              " You have 1 of 130 known Atari 7800 ROMS (1.00)\n\n" + std::string(colorSelectorName) + "\n");
  }
}

// A list with a DAT, then a list with the built-in table in one process:
// the second counts only its own table, and a third with the DAT again
// finds the DAT's database, not the built-in one.
TEST_F(WholeRun, TablesDoNotShareCountsOrDatabases) {
  // The DAT's one entry is not the image: the DAT run owns nothing.
  writeFile(at("set.dat"),
          "<?xml version=\"1.0\"?>\n<datafile><header><name>Whole Run Set</name></header>\n"
          "<game name=\"Only Game\"><rom name=\"only.a78\" size=\"16512\" crc=\"00000000\"/></game>"
          "</datafile>\n");
  std::string image = makeA78Image(16512, colorSelector);
  writeFile(at("dat") / "x.a78", image);
  std::string datArgument = "dat=" + at("set.dat").string();
  EXPECT_EQ(run("dat", {"list", datArgument.c_str()}), 0);
  EXPECT_NE(out.find("You are missing 1 of 1 known"), std::string::npos) << out;

  writeFile(at("builtin") / "x.a78", image);
  EXPECT_EQ(run("builtin", {"list"}), 0);
  EXPECT_NE(out.find("You have 1 of 130 known"), std::string::npos) << out;
  EXPECT_TRUE(fs::exists(at("state") / "Nuvo7800.db"));
  EXPECT_FALSE(fs::exists(at("state") / "Whole Run Set.db"));

  EXPECT_EQ(run("dat", {"list", datArgument.c_str()}), 0);
  EXPECT_NE(out.find("Unable to open " + (at("state") / "Whole Run Set.db").string()), std::string::npos) << out;
  EXPECT_NE(out.find("You are missing 1 of 1 known"), std::string::npos) << out;
}

}  // namespace
