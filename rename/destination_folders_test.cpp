#include "rename/destination_folders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/text.h"
#include "info/info_file.h"
#include "platform/platform.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Runs in a fresh folder that is the current folder, with fresh patterns.
class DestinationFoldersTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.ok());
    ASSERT_NE(getcwd(oldCwd_, sizeof oldCwd_), nullptr);
    ASSERT_EQ(chdir(folder_.path().c_str()), 0);
  }
  void TearDown() override { EXPECT_EQ(chdir(oldCwd_), 0); }
  TempFolder folder_{"nuvo_dirs_"};
  char oldCwd_[PATH_MAX];
};

// Folder texts are at most 255 characters: with "7800Ren\" in front, the
// last levels of a long one do not fit. They are refused, never created
// cut, and the next pattern's folder is still made.
TEST_F(DestinationFoldersTest, FolderPathsThatDoNotFitAreSkipped) {
  std::string outer(200, 'o'), inner(53, 'i');  // 7800Ren/ + 200 fits, + / + 53 does not
  const std::string sep = pathSeparator;  // folder texts are kept with it
  InfoConfig config;
  config.patterns.resize(2);
  copyText(config.patterns[0].folder, sizeof config.patterns[0].folder, (outer + sep + inner + sep).c_str());
  copyText(config.patterns[1].folder, sizeof config.patterns[1].folder, ("Next" + sep).c_str());
  testing::internal::CaptureStdout();
  EXPECT_EQ(createDestinationFolders(config, false), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Creating " + outer + sep + inner + sep + "  " +
                "Cannot create 7800Ren" + sep + outer + sep + inner + ": the folder name is too long ... skipping\n" +
                "Creating Next" + sep + "                      \n");
  EXPECT_TRUE(fs::is_directory("7800Ren/" + outer));
  EXPECT_TRUE(fs::is_empty("7800Ren/" + outer));
  EXPECT_TRUE(fs::is_directory("7800Ren/Next"));
}

}  // namespace
