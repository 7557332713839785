#include "core/log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/run_options.h"
#include "core/run_state.h"
#include "core/text.h"
#include "platform/platform.h"
#include "support/program_runner.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// startDir, databaseDir and HOME (where text files fall back to on POSIX) in
// a fresh temporary tree.
class LogTest : public testing::Test {
 protected:
  void SetUp() override {
    runOptions = RunOptions{};
    ASSERT_TRUE(folder.ok());
    fs::create_directories(root + "/start");
    fs::create_directories(root + "/prog");
    fs::create_directories(root + "/home");
    copyText(startDir, sizeof startDir, (root + "/start").c_str());
    formatText(databaseDir, sizeof databaseDir, "%s/prog/", root.c_str());
    setenv("HOME", (root + "/home").c_str(), 1);
  }
  void TearDown() override { closeMessageLog(); }
  TempFolder folder{"nuvo-log-"};
  std::string root = folder.path();
};

TEST_F(LogTest, TextFilesGoToStartDirWithTxtAndDatabaseBesideProgram) {
  for (const char* name : {"7800DupesG", "notes.txt.bak", "Nuvo7800.db"}) {
    FILE* file = openOutputFile(name, "w");
    ASSERT_NE(file, nullptr) << name;
    std::fclose(file);
  }
  EXPECT_TRUE(fs::exists(root + "/start/7800DupesG.txt"));
  EXPECT_TRUE(fs::exists(root + "/start/notes.txt.bak"));
  EXPECT_TRUE(fs::exists(root + "/prog/Nuvo7800.db"));
}

TEST_F(LogTest, UnwritableStartDirFallsBackWithNotice) {
  copyText(startDir, sizeof startDir, (root + "/missing-folder").c_str());
  testing::internal::CaptureStdout();
  FILE* file = openOutputFile("7800Scan", "a");
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  // The notice names the place the file really went to.
  EXPECT_EQ(out, "Using default log: " + root + "/home/7800Scan.txt\n");
  EXPECT_TRUE(fs::exists(root + "/home/7800Scan.txt"));
  // The database never falls back.
  copyText(databaseDir, sizeof databaseDir, (root + "/missing-folder/").c_str());
  EXPECT_EQ(openOutputFile("Nuvo7800.db", "wb"), nullptr);
}

// Without a current folder or a database folder nothing may land in the
// root of the file system, nor anywhere else.
TEST_F(LogTest, EmptyFoldersAreNeverTheRoot) {
  startDir[0] = '\0';
  databaseDir[0] = '\0';
  runOptions.logMessages = true;
  testing::internal::CaptureStdout();
  for (const char* name : {"7800Have", "Nuvo7800.db"}) {
    char path[512];
    EXPECT_FALSE(composeOutputPath(name, false, path, sizeof path)) << name;
    EXPECT_EQ(openOutputFile(name, "w"), nullptr) << name;
  }
  logMessage("hello\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "hello\n");
  EXPECT_TRUE(fs::is_empty(root + "/home"));
}

TEST_F(LogTest, QuietWithLogmsgsWritesOnlyTheMessageLogAndAppends) {
  writeFile(root + "/start/7800Msgs.txt", "earlier run\n");
  runOptions.quiet = true;
  runOptions.logMessages = true;
  testing::internal::CaptureStdout();
  logMessage("one %s\n", "%d");
  logMessage("two\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  closeMessageLog();
  EXPECT_EQ(readFile(root + "/start/7800Msgs.txt"), "earlier run\none %d\ntwo\n");
}

TEST_F(LogTest, FallbackNoticeForTheMessageLogItselfReachesOnlyTheConsole) {
  copyText(startDir, sizeof startDir, (root + "/missing-folder").c_str());
  runOptions.logMessages = true;
  testing::internal::CaptureStdout();
  logMessage("hello\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Using default log: " + root + "/home/7800Msgs.txt\nhello\n");
  closeMessageLog();
  EXPECT_EQ(readFile(root + "/home/7800Msgs.txt"), "hello\n");
}

TEST_F(LogTest, LongMessagesAreCutAt511Characters) {
  std::string longText(2000, 'x');
  testing::internal::CaptureStdout();
  logMessage("%s", longText.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(511, 'x'));
}

TEST_F(LogTest, NameHelpers) {
  EXPECT_STREQ(scanLogName(), "7800Scan");
  EXPECT_STREQ(dupesDirName(), "7800Dupes");
  EXPECT_STREQ(renDirName(), "7800Ren");
}

// The cases are written with "/" and run with the system's separator.
TEST(ProgramDir, CutAfterLastSeparatorOrKeptWhole) {
  const struct { const char* path; const char* dir; } cases[] = {
      {"C:/Games/Nuvo7800.exe", "C:/Games/"},
      {"/home/me/bin/nuvo7800", "/home/me/bin/"},
      {"nuvo7800.exe", "nuvo7800.exe/"},
      {"/nuvo7800", "/nuvo7800/"},
  };
  auto systemForm = [](std::string text) {
    for (char& c : text) c = c == '/' ? pathSeparator[0] : c;
    return text;
  };
  for (const auto& c : cases) {
    setProgramDirFromPath(systemForm(c.path).c_str());
    EXPECT_EQ(programDir, systemForm(c.dir)) << c.path;
  }
  // On POSIX a "\" belongs to a name.
  if (!isPathSeparator('\\')) {
    setProgramDirFromPath("/opt/a\\b/nuvo7800");
    EXPECT_STREQ(programDir, "/opt/a\\b/");
  }
}

}  // namespace
