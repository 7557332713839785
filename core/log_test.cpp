#include "core/log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/run_state.h"
#include "core/text.h"
#include "platform/platform.h"
#include "support/program_runner.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// The start and database folders and HOME (where text files fall back to on POSIX) in
// a fresh temporary tree.
class LogTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.ok());
    fs::create_directories(root + "/start");
    fs::create_directories(root + "/prog");
    fs::create_directories(root + "/home");
    copyText(folders.start, sizeof folders.start, (root + "/start").c_str());
    formatText(folders.database, sizeof folders.database, "%s/prog/", root.c_str());
    setenv("HOME", (root + "/home").c_str(), 1);
  }
  TempFolder folder{"nuvo-log-"};
  std::string root = folder.path();
  RunFolders folders;
};

TEST_F(LogTest, TextFilesGoToStartDirWithTxtAndDatabaseBesideProgram) {
  for (const char* name : {"7800DupesG", "notes.txt.bak", "Nuvo7800.db"}) {
    FILE* file = openOutputFile(folders, name, "w");
    ASSERT_NE(file, nullptr) << name;
    std::fclose(file);
  }
  EXPECT_TRUE(fs::exists(root + "/start/7800DupesG.txt"));
  EXPECT_TRUE(fs::exists(root + "/start/notes.txt.bak"));
  EXPECT_TRUE(fs::exists(root + "/prog/Nuvo7800.db"));
}

TEST_F(LogTest, UnwritableStartDirFallsBackWithNotice) {
  copyText(folders.start, sizeof folders.start, (root + "/missing-folder").c_str());
  testing::internal::CaptureStdout();
  FILE* file = openOutputFile(folders, "7800Scan", "a");
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  // The notice names the place the file really went to.
  EXPECT_EQ(out, "Using default log: " + root + "/home/7800Scan.txt\n");
  EXPECT_TRUE(fs::exists(root + "/home/7800Scan.txt"));
  // The database never falls back.
  copyText(folders.database, sizeof folders.database, (root + "/missing-folder/").c_str());
  EXPECT_EQ(openOutputFile(folders, "Nuvo7800.db", "wb"), nullptr);
}

// Without a current folder or a database folder nothing may land in the
// root of the file system, nor anywhere else.
TEST_F(LogTest, EmptyFoldersAreNeverTheRoot) {
  folders.start[0] = '\0';
  folders.database[0] = '\0';
  testing::internal::CaptureStdout();
  MessageLog log(false, true, folders);
  for (const char* name : {"7800Have", "Nuvo7800.db"}) {
    char path[512];
    EXPECT_FALSE(composeOutputPath(folders, name, false, path, sizeof path)) << name;
    EXPECT_EQ(openOutputFile(folders, name, "w"), nullptr) << name;
  }
  logMessage("hello\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "hello\n");
  EXPECT_TRUE(fs::is_empty(root + "/home"));
}

TEST_F(LogTest, QuietWithLogmsgsWritesOnlyTheMessageLogAndAppends) {
  writeFile(root + "/start/7800Msgs.txt", "earlier run\n");
  testing::internal::CaptureStdout();
  {
    MessageLog log(true, true, folders);
    logMessage("one %s\n", "%d");
    logMessage("two\n");
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(readFile(root + "/start/7800Msgs.txt"), "earlier run\none %d\ntwo\n");
}

TEST_F(LogTest, FallbackNoticeForTheMessageLogItselfReachesOnlyTheConsole) {
  copyText(folders.start, sizeof folders.start, (root + "/missing-folder").c_str());
  testing::internal::CaptureStdout();
  {
    MessageLog log(false, true, folders);
    logMessage("hello\n");
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Using default log: " + root + "/home/7800Msgs.txt\nhello\n");
  EXPECT_EQ(readFile(root + "/home/7800Msgs.txt"), "hello\n");
}

// A cut message says it was cut, keeps whole characters and keeps its line
// end, so the next message starts a line of its own.
TEST_F(LogTest, LongMessagesAreCutAt511BytesEndingInAnEllipsis) {
  const std::string ellipsis = "\xE2\x80\xA6";
  std::string longText(2000, 'x');
  testing::internal::CaptureStdout();
  logMessage("%s", longText.c_str());
  logMessage("%s\n", longText.c_str());
  // "é" (two bytes) astride the cut: it goes whole.
  logMessage("%s\xC3\xA9%s\n", std::string(506, 'x').c_str(), longText.c_str());
  logMessage("next\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            std::string(508, 'x') + ellipsis + std::string(507, 'x') + ellipsis + "\n" + std::string(506, 'x') +
                ellipsis + "\n" + "next\n");
}

// What is held comes out in order when released, after what was said
// meanwhile by the work that asked for the hold.
TEST_F(LogTest, HeldMessagesComeOutInOrderWhenReleased) {
  testing::internal::CaptureStdout();
  {
    MessageLog log(false, true, folders);
    logMessage("one\n");
    log.hold();
    logMessage("three\n");
    writeToConsole("four (console only)\n");
    log.release();
    logMessage("five\n");
    log.hold();
    logMessage("six, let out when the log ends\n");
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "one\nthree\nfour (console only)\nfive\nsix, let out when the log ends\n");
  EXPECT_EQ(readFile(root + "/start/7800Msgs.txt"), "one\nthree\nfive\nsix, let out when the log ends\n");
}

// A log made inside another's lifetime takes over and gives back: a run
// inside a test never writes into the test's own log.
TEST_F(LogTest, NestedLogsHandBackTheirPlace) {
  testing::internal::CaptureStdout();
  {
    MessageLog outer(false, false, folders);
    {
      MessageLog inner(true, true, folders);
      logMessage("inner\n");
    }
    logMessage("outer\n");
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "outer\n");
  EXPECT_EQ(readFile(root + "/start/7800Msgs.txt"), "inner\n");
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
  char programDir[programDirSize];
  for (const auto& c : cases) {
    setProgramDirFromPath(systemForm(c.path).c_str(), programDir);
    EXPECT_EQ(programDir, systemForm(c.dir)) << c.path;
  }
  // On POSIX a "\" belongs to a name.
  if (!isPathSeparator('\\')) {
    setProgramDirFromPath("/opt/a\\b/nuvo7800", programDir);
    EXPECT_STREQ(programDir, "/opt/a\\b/");
  }
}

}  // namespace
