/*
 * Tests the one name check of rename targets: unusableFileName against names that pass and against
 * each refusal it gives, and composeTarget against whole composed paths. Paths are written with
 * '/' and turned into the system's separator by systemPath, so the same expectations hold on every
 * platform. Reasons are compared as strings, so changing a message's words breaks these tests.
 */
#include "rename/target_name.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

namespace {

TEST(TargetName, FileNamesThatCannotBeUsed) {
  const struct {
    std::string name;
    const char* why;  // null: usable
  } cases[] = {
      {"Color Selector Demo (2003) (PD).a78", nullptr},
      {"..a78", nullptr},
      {"Café (USA).bin", nullptr},
      {std::string(255, 'n'), nullptr},
      {std::string(256, 'n'), "too long"},
      {"", "not a file name"},
      {"..", "not a file name"},
      {". .. ", "not a file name"},
      {"NUL", "a device name on Windows"},
      {"nul.a78", "a device name on Windows"},
      {"COM1 .a78", "a device name on Windows"},
      {"LPT\xC2\xB9.a78", "a device name on Windows"},
      {"7800have.TXT", "a name the program uses itself"},
      {"~Nuvo7800-copy-12-0.part", "a name the program uses itself"},
      {"~nuvo7800-zip-1.a78", "a name the program uses itself"},
      {"Game{Nuvo}.a78", "a name the program uses itself"},
      {"Set.db", "a name the program uses itself"},
      {"7800Have.txt.tmp", "a name the program uses itself"},
      {"A/B.a78", "holding a character file names cannot hold"},
      {"A\\B.a78", "holding a character file names cannot hold"},
      {"A:B.a78", "holding a character file names cannot hold"},
      {"A\tB.a78", "holding a character file names cannot hold"},
  };
  // Each name is streamed with a failed expectation, so the output names the case that failed.
  for (const auto& c : cases) {
    const char* why = unusableFileName(c.name);
    EXPECT_STREQ(why, c.why) << c.name;
  }
}

// Rewrites every '/' to the platform's separator and leaves other characters alone.
std::string systemPath(std::string text) {
  for (char& c : text) c = c == '/' ? pathSeparator[0] : c;
  return text;
}

TEST(TargetName, WholePathsAreCheckedAfterComposing) {
  std::string path;
  EXPECT_EQ(composeTarget(systemPath("7800Ren/").c_str(), systemPath("Demos/PD/").c_str(), "X.a78", &path), nullptr);
  EXPECT_EQ(path, systemPath("7800Ren/Demos/PD/X.a78"));
  // A lone separator is the folder itself; a folder may hold what a file
  // name may not, but never climb out or take one of the program's names.
  EXPECT_EQ(composeTarget(systemPath("7800Ren/").c_str(), systemPath("/").c_str(), "X.a78", &path), nullptr);
  // ".." is dots only, so this folder part is refused as not a file name, which keeps the target
  // from climbing out.
  EXPECT_STREQ(composeTarget(systemPath("7800Ren/").c_str(), systemPath("../").c_str(), "X.a78", &path),
               "not a file name");
  EXPECT_STREQ(composeTarget(systemPath("7800Ren/").c_str(), systemPath("7800Dupes/").c_str(), "X.a78", &path),
               "a name the program uses itself");
  // The name alone is 252+4 = 256 bytes, over the 255 a name may hold, so "too long" comes from
  // the file-name check, not from the path length.
  EXPECT_STREQ(composeTarget(systemPath("./").c_str(), "", std::string(252, 'x') + ".a78", &path), "too long");
  // 8 folder characters plus a 251-byte name make 259, the most a path may hold.
  EXPECT_STREQ(composeTarget(systemPath("7800Ren/").c_str(), "", std::string(247, 'x') + ".a78", &path), nullptr);
  // One more byte makes 260, which reaches renamePathSize; the name itself is still usable, so
  // only the whole-path check refuses it.
  EXPECT_STREQ(composeTarget(systemPath("7800Ren/").c_str(), "", std::string(248, 'x') + ".a78", &path), "too long");
}

}  // namespace
