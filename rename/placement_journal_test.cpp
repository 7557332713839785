// A tidy run killed between putting an archive in place and removing its
// source: the next run finishes what the journal recorded, and nothing
// else. Each case journals a source, brings the files to where a kill at
// that moment leaves them, and lets the next run's start look.
#include "rename/placement_journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/crc32.h"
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

std::uint32_t crcOfText(const std::string& bytes) { return crc32Of(bytes.data(), bytes.size()); }

const std::string archiveBytes = "archive";

class Interrupted : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(scratch.path() + "/db");
    fs::create_directories(work());
    std::snprintf(run.folders.database, sizeof run.folders.database, "%s/db/", scratch.path().c_str());
  }
  fs::path work() const { return fs::path(scratch.path()) / "work"; }
  fs::path journalPath() const { return fs::path(scratch.path()) / "db/Nuvo7800.db.zips"; }
  StagedArchive archive(const std::string& staged, const std::string& target) const {
    return StagedArchive{(work() / staged).string(), (work() / target).string(), archiveBytes.size(),
                         crcOfText(archiveBytes)};
  }
  // Journals `source` as about to be replaced by `staged`, bound for
  // `target`, as a run does just before it moves the staged archive.
  void journal(const char* source, const std::string& staged, bool kept = false, const char* target = "A.zip") {
    put(work() / source, "image");
    put(work() / staged, archiveBytes);
    PlacementJournal placements(run);
    placements.willPlace((work() / source).string(), identityOf(work(), source), true, archive(staged, target));
    if (kept) placements.keeps((work() / staged).string());
    // Destroyed without finish(): the run was killed.
  }
  void finishHere() {
    fs::path here = fs::current_path();
    fs::current_path(work());  // the run starts in the collection's folder
    finishInterruptedPlacements(run);
    fs::current_path(here);
  }
  TempFolder scratch;
  RunOptions options;
  RunState run{options};
};

TEST_F(Interrupted, ASourceWhoseArchiveHoldsAtItsTargetGoes) {
  journal("a.a78", "~staged-1.part");
  fs::rename(work() / "~staged-1.part", work() / "A.zip");
  finishInterruptedPlacements(run);
  EXPECT_FALSE(fs::exists(work() / "a.a78"));
  EXPECT_TRUE(fs::exists(work() / "A.zip"));
  EXPECT_FALSE(fs::exists(journalPath()));
}

// The staged archive gone proves nothing: its target decides. Each case
// leaves the target otherwise than the journal says, and the source stays.
TEST_F(Interrupted, ASourceStaysUnlessItsTargetHoldsTheArchive) {
  struct Case {
    const char* what;
    void (*after)(const fs::path& work);
  };
  const Case cases[] = {
      {"the staged archive never moved", [](const fs::path&) {}},
      {"another run cleared the staged archive",
       [](const fs::path& work) { fs::remove(work / "~staged-1.part"); }},
      {"the target holds other bytes of the same size",
       [](const fs::path& work) {
         fs::remove(work / "~staged-1.part");
         put(work / "A.zip", "archivX");
       }},
      {"the target is cut short",
       [](const fs::path& work) {
         fs::rename(work / "~staged-1.part", work / "A.zip");
         fs::resize_file(work / "A.zip", 3);
       }},
  };
  for (const Case& c : cases) {
    fs::remove_all(work());
    fs::create_directories(work());
    journal("a.a78", "~staged-1.part");
    c.after(work());
    finishInterruptedPlacements(run);
    EXPECT_TRUE(fs::exists(work() / "a.a78")) << c.what;
    EXPECT_FALSE(fs::exists(work() / "~staged-1.part")) << c.what;
    EXPECT_FALSE(fs::exists(journalPath())) << c.what;
  }
}

TEST_F(Interrupted, ASourceStaysWhenItsArchiveWasGivenUp) {
  journal("a.a78", "~staged-1.part", true);
  fs::rename(work() / "~staged-1.part", work() / "A.zip");  // as if placed all the same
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

// The sequence that lost an image: a kill just before the first archive
// moved, then a walk that cleared the rename folder's staged archives
// (a list run), then a tidy run. Without its archive anywhere, the source
// must stay.
TEST_F(Interrupted, AnArchiveClearedFromTheRenameFolderKeepsItsSource) {
  fs::create_directories(work() / "7800Ren");
  const std::string staged = "7800Ren/" + unfinishedCopyName(1, 1);
  journal("a.a78", staged, false, "7800Ren/A.zip");
  fs::remove(work() / staged);  // the walk of the list run
  finishHere();
  EXPECT_TRUE(fs::exists(work() / "a.a78"));
  EXPECT_FALSE(fs::exists(journalPath()));
}

// An archive went to a numbered name: the line after the move says where,
// and the source goes for what stands there. Killed before that line, the
// target meant holds another archive, and the source stays.
// Where it went is known from its 'T' line or, killed before that line,
// from the names it was tried under; told neither, the source stays.
TEST_F(Interrupted, ThePlaceAnArchiveWentToDecides) {
  enum class Told { Where, Tries, Nothing };
  for (Told told : {Told::Where, Told::Tries, Told::Nothing}) {
    fs::remove_all(work());
    fs::create_directories(work());
    put(work() / "A.zip", "an older archive");
    put(work() / "a.a78", "image");
    put(work() / "~staged-1.part", archiveBytes);
    {
      PlacementJournal placements(run);
      StagedArchive staged = archive("~staged-1.part", "A.zip");
      placements.willPlace((work() / "a.a78").string(), identityOf(work(), "a.a78"), true, staged);
      if (told == Told::Tries) {
        placements.tries(staged, (work() / "A.zip").string());
        placements.tries(staged, (work() / "A.zi0").string());
      }
      fs::rename(work() / "~staged-1.part", work() / "A.zi0");
      if (told == Told::Where) {
        EXPECT_TRUE(placements.placedAt(staged, (work() / "A.zi0").string()));
      }
    }
    finishInterruptedPlacements(run);
    EXPECT_EQ(fs::exists(work() / "a.a78"), told == Told::Nothing) << static_cast<int>(told);
    EXPECT_TRUE(fs::exists(work() / "A.zi0"));
  }
}

// An archive of two images goes only when both archives made of it hold.
TEST_F(Interrupted, AnArchiveOfSeveralImagesGoesOnlyWhenEveryArchiveHolds) {
  for (bool bothHold : {true, false}) {
    fs::remove_all(work());
    fs::create_directories(work());
    put(work() / "two.zip", "two images");
    FileIdentity identity = identityOf(work(), "two.zip");
    std::string source = (work() / "two.zip").string();
    {
      PlacementJournal placements(run);
      for (const char* name : {"1", "2"}) {
        std::string staged = std::string("~staged-") + name + ".part", target = std::string(name) + ".zip";
        put(work() / staged, archiveBytes);
        placements.willPlace(source, identity, name[0] == '2', archive(staged, target));
        fs::rename(work() / staged, work() / target);
        placements.placedAt(archive(staged, target), (work() / target).string());
      }
      placements.willRemove(source, identity);
    }
    if (!bothHold) fs::remove(work() / "1.zip");
    std::vector<PlacementRecord> proven = provenSources(readPlacementJournal(journalPath().string()));
    EXPECT_EQ(proven.size(), bothHold ? 1u : 0u);
    finishInterruptedPlacements(run);
    EXPECT_EQ(fs::exists(work() / "two.zip"), !bothHold);
  }
}

// A journal cut short by the kill: its last line is never acted on.
TEST_F(Interrupted, ACutLineIsIgnored) {
  journal("a.a78", "~staged-1.part");
  fs::rename(work() / "~staged-1.part", work() / "A.zip");
  fs::resize_file(journalPath(), fs::file_size(journalPath()) - 2);
  finishInterruptedPlacements(run);
  EXPECT_TRUE(fs::exists(work() / "a.a78"));
  EXPECT_FALSE(fs::exists(journalPath()));
}

// NODB keeps no database, but the journal still lives in the state folder:
// a tidy run without it would be the one run whose kills nothing settles.
TEST_F(Interrupted, ARunWithoutADatabaseKeepsItsJournalToo) {
  run.noDatabase = true;
  journal("a.a78", "~staged-1.part");
  EXPECT_TRUE(fs::exists(journalPath()));
  fs::rename(work() / "~staged-1.part", work() / "A.zip");
  finishInterruptedPlacements(run);
  EXPECT_FALSE(fs::exists(work() / "a.a78"));
}

TEST(HoldsArchive, SizeAndCrcOfTheWholeFile) {
  TempFolder scratch;
  fs::path file = fs::path(scratch.path()) / "a.zip";
  put(file, archiveBytes);
  EXPECT_TRUE(holdsArchive(file.string(), archiveBytes.size(), crcOfText(archiveBytes)));
  EXPECT_FALSE(holdsArchive(file.string(), archiveBytes.size() + 1, crcOfText(archiveBytes)));
  EXPECT_FALSE(holdsArchive(file.string(), archiveBytes.size(), crcOfText("archivX")));
  EXPECT_FALSE(holdsArchive((fs::path(scratch.path()) / "none").string(), 0, 0));
  EXPECT_FALSE(holdsArchive(scratch.path(), 0, 0));  // a folder holds no archive
}

}  // namespace
