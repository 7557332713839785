// Runs that share a state folder, and what a tidy run killed at its first
// placement leaves to the runs after it. Every end-to-end run is also
// checked for journals and locks it leaves in its state folder.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "archive/torrentzip_writer.h"
#include "e2e_fixtures.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

// Every test of this program: a run that ends by itself leaves no journal
// and no lock behind it (the Windows build kept its journal for ever).
void leftoverFails(const std::string& message) { ADD_FAILURE() << message; }
const bool leftoversChecked = (stateFolderLeftover = leftoverFails, true);

std::string tidyArchiveOf(const std::string& member, const std::string& data) {
  std::vector<unsigned char> archive;
  writeTorrentZip(reinterpret_cast<const unsigned char*>(member.data()), member.size(),
                  reinterpret_cast<const unsigned char*>(data.data()), data.size(), &archive);
  return std::string(archive.begin(), archive.end());
}

// A file of the folder the database lives in.
std::string stateFolderFile(const TestTree& tree, const std::string& name) {
  return (fs::path(tree.stateFile("Nuvo7800.db")).parent_path() / name).string();
}

std::string journalPathField(const std::string& path) { return " " + std::to_string(path.size()) + ":" + path; }

FileIdentity listedIdentityOf(const std::string& folder, const char* name) {
  fs::path here = fs::current_path();
  fs::current_path(folder);
  OpenedFile file;
  std::string reason;
  FileIdentity identity;
  if (openListedFile(name, &file, &reason) == OpenResult::Opened) identity = file.identity;
  closeOpenedFile(&file);
  fs::current_path(here);
  return identity;
}

// A tree as a tidy run killed at its first placement leaves it: the source,
// its archive staged in the rename folder, and the journal's line that
// says the source goes once the archive holds at its target.
struct KilledAtFirstPlacement {
  explicit KilledAtFirstPlacement(TestTree& tree) {
    member = std::string(colorSelector) + ".a78";
    archive = tidyArchiveOf(member, colorImage);
    target = "7800Ren/" + std::string(colorSelector) + ".zip";
    staged = "7800Ren/~Nuvo7800-copy-1-1.part";
    writeFile(tree.work("a.a78"), colorImage);
    writeFile(tree.work(staged), archive);
    FileIdentity id = listedIdentityOf(tree.work(), "a.a78");
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(archive.data()), static_cast<uInt>(archive.size()));
    std::string line = "R " + std::to_string(id.volume) + " " + std::to_string(id.index) + " " +
                       std::to_string(id.size) + " " + std::to_string(id.modified) + journalPathField(tree.work("a.a78")) +
                       journalPathField(tree.work(staged)) + journalPathField(tree.work(target)) + " " +
                       std::to_string(archive.size()) + " " + std::to_string(crc) + "\n";
    writeFile(stateFolderFile(tree, "Nuvo7800.db.zips"), line);
  }
  std::string member, archive, target, staged;
};

// The sequence that lost an image: a list run walked the rename folder and
// cleared the staged archive, then a tidy run took the missing staged
// archive for a placed one and removed the source. Now the list run
// settles the journal first (the archive never moved: the source stays),
// and whatever clears a staged archive, the next tidy run looks at the
// target: the image is packed again, never lost.
TEST(InterruptedTidyRun, ASourceStaysUntilItsArchiveHoldsAtItsTarget) {
  if (underRunner()) GTEST_SKIP() << "the journal is written here with this system's paths and file identities";
  for (bool listFirst : {true, false}) {
    SCOPED_TRACE(listFirst ? "a list run first" : "the staged archive cleared by another program");
    TestTree tree;
    KilledAtFirstPlacement killed(tree);
    if (listFirst) {
      RunResult list = tree.run({"listd"});
      EXPECT_EQ(list.exitCode, 0) << list.out;
      EXPECT_TRUE(fileExists(tree.work("a.a78"))) << list.out;
    } else {
      fs::remove(tree.work(killed.staged));
    }
    RunResult tidy = tree.run({"rename", "zip"});
    EXPECT_EQ(tidy.exitCode, 0) << tidy.out;
    ASSERT_TRUE(fileExists(tree.work(killed.target))) << tidy.out;
    EXPECT_TRUE(readBytes(tree.work(killed.target)) == killed.archive);
    EXPECT_FALSE(fileExists(tree.work("a.a78"))) << tidy.out;
    EXPECT_FALSE(fileExists(tree.work(killed.staged)));
  }
}

// The archive went into place before the kill: the next run lets the
// source go, saying so.
TEST(InterruptedTidyRun, ASourceWhoseArchiveHoldsGoes) {
  if (underRunner()) GTEST_SKIP() << "the journal is written here with this system's paths and file identities";
  TestTree tree;
  KilledAtFirstPlacement killed(tree);
  fs::rename(tree.work(killed.staged), tree.work(killed.target));
  RunResult r = tree.run({"rename", "zip"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("Removing " + tree.work("a.a78") + ": an interrupted run had put it in place as an archive"),
            std::string::npos)
      << r.out;
  EXPECT_FALSE(fileExists(tree.work("a.a78")));
  EXPECT_TRUE(readBytes(tree.work(killed.target)) == killed.archive);
}

// A second run on a state folder another run holds (here in another
// folder) touches nothing: not the journal, not the other run's staged
// archives; it says which run holds it and exits 1.
TEST(StateFolderLock, ASecondRunSaysWhichRunHoldsItAndDoesNothing) {
  if (underRunner()) GTEST_SKIP() << "the lock is held here through this system's own call";
  TestTree tree;
  KilledAtFirstPlacement running(tree);  // as a run in progress has it
  fs::create_directories(fs::path(stateFolderFile(tree, "Nuvo7800.lock")).parent_path());
  RunLock lock;
  std::string holder;
  ASSERT_EQ(lockRunFile(stateFolderFile(tree, "Nuvo7800.lock").c_str(), "process 4242, started in /elsewhere\n", &lock,
                        &holder),
            LockResult::Locked);
  makeFolder(tree.root() + "/other");
  writeFile(tree.root() + "/other/b.a78", sensoImage);
  const std::vector<std::vector<std::string>> runs = {{"rename", "zip"}, {"listd"}, {"scan"}};
  for (const std::vector<std::string>& words : runs) {
    RunSetup setup;
    setup.folder = "other";
    RunResult r = tree.run(words, setup);
    EXPECT_EQ(r.exitCode, 1) << words[0];
    EXPECT_NE(r.out.find("Another run holds the state folder "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("(process 4242, started in /elsewhere): one run at a time ... nothing done"),
              std::string::npos)
        << r.out;
  }
  EXPECT_TRUE(fileExists(tree.work(running.staged)));
  EXPECT_TRUE(fileExists(stateFolderFile(tree, "Nuvo7800.db.zips")));
  EXPECT_TRUE(fileExists(tree.root() + "/other/b.a78"));
  EXPECT_FALSE(fileExists(tree.root() + "/other/7800Ren"));
  unlockRunFile(&lock);
  fs::remove(stateFolderFile(tree, "Nuvo7800.db.zips"));
}

// The Windows lock (LockFileEx) between two runs of the program itself: a
// long scan in one folder holds the state folder while a rename starts in
// another. (The POSIX lock is held above by the test itself.)
TEST(StateFolderLock, TwoRunsOfTheWindowsBuildTakeTurns) {
  if (!underRunner()) GTEST_SKIP() << "the test above holds the lock through this system's own call";
  TestTree tree;
  for (int i = 0; i < 1500; ++i) {
    writeFile(tree.root() + "/long/u" + std::to_string(i) + ".a78", makeUnknownA78Image(8320, i + 1));
  }
  writeFile(tree.work("b.a78"), sensoImage);
  std::string lock = stateFolderFile(tree, "Nuvo7800.lock");
  std::string exe = tree.bin("nuvo7800.exe");
  RunSetup setup;
  setup.beforeStart = "(cd ../long && wine '" + exe + "' scand >/dev/null 2>&1 &); i=0; while [ ! -f '" + lock +
                      "' ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done";
  stateFolderLeftover = nullptr;  // the lock that appears is the long run's
  RunResult r = tree.run({"rename"}, setup);
  stateFolderLeftover = leftoverFails;
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_NE(r.out.find("Another run holds the state folder "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("started in Z:"), std::string::npos) << r.out;
  EXPECT_TRUE(fileExists(tree.work("b.a78")));
  // Once the long run has ended, its lock is gone and the rename runs.
  setup.beforeStart = "i=0; while [ -f '" + lock + "' ] && [ $i -lt 1200 ]; do sleep 0.1; i=$((i+1)); done";
  r = tree.run({"rename"}, setup);
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_FALSE(fileExists(tree.work("b.a78")));
}

}  // namespace
