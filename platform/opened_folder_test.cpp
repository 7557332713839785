#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "platform.h"
#include "test_scratch.h"

namespace {

std::size_t openDescriptors() {
  auto fds = std::filesystem::directory_iterator("/proc/self/fd");
  return static_cast<std::size_t>(std::distance(fds, std::filesystem::directory_iterator()));
}

// The walk opens a sub-folder once: to check it is the one listed, to enter
// it and to list it. What it lists is the folder it entered, and nothing
// stays open afterwards.
TEST(OpenedFolder, ListedThroughItsOwnHandleWhichItCloses) {
  TempFolder scratch("nuvo-opened-folder-");
  ASSERT_TRUE(scratch.ok());
  char before[PATH_MAX];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  ASSERT_EQ(chdir(scratch.path().c_str()), 0);
  ASSERT_EQ(mkdir("sub", 0755), 0);
  putFile("sub/a.a78", "a");
  putFile("sub/b.gz", "bb");
  ASSERT_EQ(mkdir("sub/inner", 0755), 0);
  std::size_t open = openDescriptors();

  DirEntry sub;
  ASSERT_TRUE(findEntry("sub", &sub));
  OpenedFolder folder;
  ASSERT_TRUE(openListedFolder(sub, &folder));
  ASSERT_TRUE(enterOpenedFolder(&folder));
  std::vector<DirEntry> entries;
  EXPECT_TRUE(listEnteredFolder(&folder, &entries));
  EXPECT_EQ(folder.system, nullptr);
  EXPECT_EQ(openDescriptors(), open);
  std::vector<std::string> names;
  for (const DirEntry& e : entries) names.push_back(e.name + (e.isDirectory ? "/" : ""));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.a78", "b.gz", "inner/"}));
  EXPECT_FALSE(listEnteredFolder(&folder, &entries)) << "a closed folder lists nothing";
  EXPECT_TRUE(entries.empty());
  EXPECT_EQ(chdir(before), 0);
}

}  // namespace
