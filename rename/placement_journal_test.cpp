// A tidy run killed between putting an archive in place and removing its
// source: the next run finishes what the journal recorded, and nothing
// else. Each case journals a source, brings the files to where a kill at
// that moment leaves them, and lets the next run's start look.
#include "rename/placement_journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/unfinished_copy.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

void put(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

FileIdentity identityOf(const fs::path& folder, const char* name) {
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

class Interrupted : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(scratch.path() + "/db");
    fs::create_directories(work());
    std::snprintf(run.folders.database, sizeof run.folders.database, "%s/db/", scratch.path().c_str());
  }
  fs::path work() const { return fs::path(scratch.path()) / "work"; }
  // Journals `source` as replaced by `staged`, as a run does just before it
  // moves the staged archive into place.
  void journal(const char* source, const char* staged, bool kept = false) {
    put(work() / source, "image");
    put(work() / staged, "archive");
    PlacementJournal placements(run);
    placements.willReplace((work() / source).string(), identityOf(work(), source), (work() / staged).string());
    if (kept) placements.keeps((work() / staged).string());
    // Destroyed without finish(): the run was killed.
  }
  TempFolder scratch;
  RunOptions options;
  RunState run{options};
};

TEST_F(Interrupted, ASourceWhoseArchiveWentIntoPlaceGoes) {
  journal("a.a78", "~staged-1.part");
  fs::rename(work() / "~staged-1.part", work() / "A.zip");
  finishInterruptedPlacements(run);
  EXPECT_FALSE(fs::exists(work() / "a.a78"));
  EXPECT_TRUE(fs::exists(work() / "A.zip"));
  EXPECT_FALSE(fs::exists(scratch.path() + "/db/Nuvo7800.db.zips"));
}

TEST_F(Interrupted, ASourceStaysWhenItsArchiveNeverMoved) {
  journal("a.a78", "~staged-1.part");
  finishInterruptedPlacements(run);
  EXPECT_TRUE(fs::exists(work() / "a.a78"));
  EXPECT_FALSE(fs::exists(work() / "~staged-1.part"));
}

TEST_F(Interrupted, ASourceStaysWhenItsArchiveWasGivenUp) {
  journal("a.a78", "~staged-1.part", true);
  fs::remove(work() / "~staged-1.part");
  finishInterruptedPlacements(run);
  EXPECT_TRUE(fs::exists(work() / "a.a78"));
}

// A file put under the source's name since is not the one journaled.
TEST_F(Interrupted, AnotherFileUnderTheSourcesNameStays) {
  journal("a.a78", "~staged-1.part");
  fs::rename(work() / "~staged-1.part", work() / "A.zip");
  fs::remove(work() / "a.a78");
  put(work() / "a.a78", "someone else's, and longer");
  finishInterruptedPlacements(run);
  EXPECT_TRUE(fs::exists(work() / "a.a78"));
}

// Killed just before the move: the staged archive still lies in the rename
// folder under its unfinished name, where the next run clears such files.
// It must read the journal first, or the archive would look placed.
TEST_F(Interrupted, AnArchiveStillStagedInTheRenameFolderKeepsItsSource) {
  fs::create_directories(work() / "7800Ren");
  const std::string staged = "7800Ren/" + unfinishedCopyName(1, 1);
  journal("a.a78", staged.c_str());
  fs::path here = fs::current_path();
  fs::current_path(work());  // the run starts in the collection's folder
  finishInterruptedPlacements(run);
  fs::current_path(here);
  EXPECT_TRUE(fs::exists(work() / "a.a78"));
  EXPECT_FALSE(fs::exists(work() / staged));
}

// A journal cut short by the kill: its last line is never acted on.
TEST_F(Interrupted, ACutLineIsIgnored) {
  journal("a.a78", "~staged-1.part");
  fs::rename(work() / "~staged-1.part", work() / "A.zip");
  fs::path file = scratch.path() + "/db/Nuvo7800.db.zips";
  fs::resize_file(file, fs::file_size(file) - 2);
  finishInterruptedPlacements(run);
  EXPECT_TRUE(fs::exists(work() / "a.a78"));
  EXPECT_FALSE(fs::exists(file));
}

}  // namespace
