// "preview" plays a run through without changing anything, and says what
// the run then does; "undo" takes the last run back, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "e2e_fixtures.h"
#include "support/zip_writer.h"

namespace {

namespace fs = std::filesystem;

// Every file (with its bytes) and folder (with "/") below `folder`, by
// path relative to it.
using Snapshot = std::map<std::string, std::string>;

Snapshot snapshot(const std::string& folder) {
  Snapshot files;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error); it != fs::recursive_directory_iterator();
       it.increment(error)) {
    std::string path = fs::relative(it->path(), folder).generic_string();
    files[it->is_directory() ? path + "/" : path] = it->is_directory() ? "" : readBytes(it->path().string());
  }
  return files;
}

// A collection of every kind a run meets: plain, gzip and ZIP images, an
// archive holding more than its image, a second copy of an image (it goes
// among the duplicates), an unknown image and an image in a sub-folder.
void writeMixedCollection(const TestTree& tree) {
  writeFile(tree.work("cs.a78"), colorImage);
  writeFile(tree.work("cs copy.a78"), colorImage);
  writeFile(tree.work("s2.a78.gz"), gzipBytes(sensoImage));
  writeFile(tree.work("s3.zip"), makeZip({{"SENSO3.A78", makeA78Image(32896, senso3Crc), true}}));
  writeFile(tree.work("with readme.zip"),
            makeZip({{"GAME.A78", makeA78Image(16512, senso3Crc)}, {"readme.txt", "Read me first.\n"}}));
  writeFile(tree.work("unknown.a78"), makeUnknownA78Image(16512, 7));
  writeFile(tree.work("sub/deep.a78"), makeA78Image(32896, senso2Crc));
  // Two files with each other's names: in place, one of them is parked
  // under a temporary name and finished by a second walk.
  writeFile(tree.work(std::string(senso2) + ".a78"), makeA78Image(16512, senso3Crc));
  writeFile(tree.work(std::string(senso3) + ".a78"), makeA78Image(16512, senso2Crc));
  // The collect folder of moveit.
  makeFolder(tree.home("temp"));
}

// What the program's separator writes, as the test's paths spell it.
std::string slashed(std::string path) {
  for (char& c : path) c = c == programSeparator() ? '/' : c;
  return path;
}

// A path the plan names, relative to the tree's root: the plan names
// files below the start folder relatively, others (the collect folder)
// absolutely.
std::string rootPath(const TestTree& tree, const std::string& shown) {
  std::string path = slashed(shown);
  if (path.compare(0, tree.root().size() + 1, tree.root() + "/") == 0) return path.substr(tree.root().size() + 1);
  return "work/" + path;
}

struct PlannedChange {
  std::string from;  // gone after the run (empty: nothing goes)
  std::string to;    // new after the run, with from's bytes for a move
  bool move = false;
  bool kept = false;
};

std::vector<PlannedChange> planOf(const TestTree& tree, const std::string& out) {
  std::vector<PlannedChange> plan;
  std::istringstream lines(out);
  std::string line;
  auto cut = [](const std::string& text, const std::string& word, std::string* before, std::string* after) {
    std::size_t at = text.find(word);
    if (at == std::string::npos) return false;
    *before = text.substr(0, at);
    *after = text.substr(at + word.size());
    return true;
  };
  while (std::getline(lines, line)) {
    std::string a, b, rest;
    PlannedChange change;
    if (line.rfind("would rename ", 0) == 0 && cut(line.substr(13), " to ", &a, &b)) {
      change = {rootPath(tree, a), rootPath(tree, b), true, false};
    } else if (line.rfind("would move ", 0) == 0 && cut(line.substr(11), " to ", &a, &b)) {
      change = {rootPath(tree, a), rootPath(tree, b), true, false};
    } else if (line.rfind("would park ", 0) == 0 && cut(line.substr(11), " in ", &a, &b)) {
      change = {rootPath(tree, a), rootPath(tree, b), true, false};
    } else if (line.rfind("would pack ", 0) == 0 && cut(line.substr(11), " as ", &a, &b)) {
      std::string from, member;
      bool removes = cut(std::string(b), " and remove ", &b, &rest);
      change = {removes ? rootPath(tree, a) : "", rootPath(tree, b), false, false};
    } else if (line.rfind("would keep ", 0) == 0 && cut(line.substr(11), ": ", &a, &b)) {
      change = {"", rootPath(tree, a), false, true};
    } else if (line.rfind("would remove ", 0) == 0 && cut(line.substr(13), ": ", &a, &b)) {
      change = {rootPath(tree, a), "", false, false};
    } else {
      continue;
    }
    plan.push_back(change);
  }
  return plan;
}

// The files a run writes beside the collection, and the trash: no part of
// the plan.
bool isRunOutput(const std::string& path) {
  return path.rfind("work/7800", 0) == 0 && (path.find(".txt") != std::string::npos || path.rfind("work/7800Trash", 0) == 0);
}

Snapshot collectionOf(const TestTree& tree) {
  Snapshot all;
  for (const char* folder : {"work", "home/temp"}) {
    for (const auto& [path, bytes] : snapshot(tree.root() + "/" + folder)) {
      std::string full = std::string(folder) + "/" + path;
      if (!isRunOutput(full) && full.back() != '/') all[full] = bytes;
    }
  }
  return all;
}

// The plan is what the run did: each planned move put those very bytes
// there, and nothing else in the collection changed. (Two files may take
// each other's names: what goes is taken out before what comes is added.)
void expectPlanDone(const std::vector<PlannedChange>& plan, const Snapshot& before, const Snapshot& after,
                    const std::string& out) {
  Snapshot expected = before;
  std::set<std::string> made;
  for (const PlannedChange& change : plan) {
    if (!change.kept && !change.to.empty()) made.insert(change.to);
  }
  for (const PlannedChange& change : plan) {
    if (change.kept || change.from.empty()) continue;
    expected.erase(change.from);
    if (made.count(change.from) == 0) {
      EXPECT_EQ(after.count(change.from), 0u) << change.from << " was to go\n" << out;
    }
  }
  for (const PlannedChange& change : plan) {
    if (change.to.empty()) continue;
    EXPECT_EQ(after.count(change.to), 1u) << change.to << " was to be there\n" << out;
    if (after.count(change.to) == 0) continue;
    if (change.move) {
      EXPECT_EQ(after.at(change.to), before.at(change.from)) << change.to;
    }
    expected[change.to] = after.at(change.to);
  }
  std::vector<std::string> expectedNames, afterNames;
  for (const auto& [path, bytes] : expected) expectedNames.push_back(path);
  for (const auto& [path, bytes] : after) afterNames.push_back(path);
  EXPECT_EQ(afterNames, expectedNames) << out;
}

using Words = std::vector<std::string>;

// The runs that move files, each plain and tidy.
std::vector<Words> placingRuns() {
  std::vector<Words> runs;
  for (const char* mode : {"rename", "move", "inplace", "moveit"}) {
    // Under wine the collect folder is drive h:, which the tree does not own.
    if (underRunner() && std::string(mode) == "moveit") continue;
    runs.push_back({mode});
    runs.push_back({mode, "zip"});
  }
  return runs;
}

std::string joined(const Words& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

// Each mode's preview leaves the whole tree, state folders included, as it
// was (an earlier run's database and lists there), and its plan is what
// the run then does.
TEST(Preview, ChangesNothingAndIsWhatTheRunDoes) {
  for (const Words& words : placingRuns()) {
    SCOPED_TRACE(joined(words));
    TestTree tree;
    writeMixedCollection(tree);
    ASSERT_EQ(tree.run({"list"}).exitCode, 0);
    Snapshot before = snapshot(tree.root());
    Words previewWords = words;
    previewWords.push_back("preview");
    RunResult preview = tree.run(previewWords);
    EXPECT_EQ(preview.exitCode, 0) << preview.out << preview.err;
    EXPECT_EQ(snapshot(tree.root()), before);
    EXPECT_NE(preview.out.find("nothing was changed"), std::string::npos) << preview.out;
    std::vector<PlannedChange> plan = planOf(tree, preview.out);
    EXPECT_GE(plan.size(), 4u) << preview.out;
    Snapshot collection = collectionOf(tree);
    RunResult run = tree.run(words);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    expectPlanDone(plan, collection, collectionOf(tree), preview.out + run.out);
  }
}

TEST(Preview, TellsWhatStaysAndWhatGoesInATidyRun) {
  TestTree tree;
  writeMixedCollection(tree);
  RunResult r = tree.run({"rename", "zip", "preview"});
  EXPECT_NE(r.out.find("would keep with readme.zip: it still holds readme.txt"), std::string::npos) << r.out;
  // The walk takes names in order: "cs copy.a78" comes first.
  EXPECT_NE(r.out.find(withSeparators("would pack cs copy.a78 as 7800Ren\\Color Selector Demo (2003) (PD).zip and "
                                      "remove cs copy.a78")),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(withSeparators("would pack cs.a78 as 7800Dupes\\Color Selector Demo (2003) (PD).zip and "
                                      "remove cs.a78")),
            std::string::npos)
      << r.out;
}

// A copy of an image whose archive a tidy run already put in place: the
// run finds that archive, byte for byte, and lets the copy go; the preview
// must find it too, not plan a duplicate.
TEST(Preview, FindsAnArchiveAlreadyInPlace) {
  TestTree tree;
  writeMixedCollection(tree);
  ASSERT_EQ(tree.run({"rename", "zip", "purge"}).exitCode, 0);
  writeFile(tree.work("cs again.a78"), colorImage);
  writeFile(tree.work("s2 again.a78.gz"), gzipBytes(sensoImage));
  Snapshot before = snapshot(tree.root());
  RunResult preview = tree.run({"rename", "zip", "preview"});
  EXPECT_EQ(snapshot(tree.root()), before);
  EXPECT_NE(preview.out.find(withSeparators("would remove cs again.a78: its archive is already in place as "
                                            "7800Ren\\Color Selector Demo (2003) (PD).zip")),
            std::string::npos)
      << preview.out;
  std::vector<PlannedChange> plan = planOf(tree, preview.out);
  EXPECT_EQ(plan.size(), 3u) << preview.out;  // the two copies, and the archive with its readme kept
  Snapshot collection = collectionOf(tree);
  RunResult run = tree.run({"rename", "zip"});
  EXPECT_EQ(run.exitCode, 0) << run.out;
  expectPlanDone(plan, collection, collectionOf(tree), preview.out + run.out);
}

// Two files with each other's names: the in-place run parks one under a
// temporary name and finishes it in a second walk; the preview tells the
// end of it.
TEST(Preview, InPlaceTellsWhereAParkedFileEnds) {
  TestTree tree;
  std::string nameA = std::string(colorSelector) + ".a78", nameB = std::string(senso2) + ".a78";
  writeFile(tree.work(nameA), makeA78Image(16512, senso2Crc));
  writeFile(tree.work(nameB), makeA78Image(16512, colorSelectorCrc));
  RunResult r = tree.run({"inplace", "preview"});
  EXPECT_NE(r.out.find("would rename " + nameA + " to " + nameB), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("would rename " + nameB + " to " + nameA), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("{Nuvo}"), std::string::npos) << r.out;
}

// The collection folder and the database, as undo must leave them.
Snapshot collectionAndDatabase(const TestTree& tree) {
  Snapshot all;
  for (const auto& [path, bytes] : snapshot(tree.work())) all["work/" + path] = bytes;
  for (const auto& [path, bytes] : snapshot(tree.home("temp"))) all["temp/" + path] = bytes;
  std::string database = tree.stateFile("Nuvo7800.db");
  all["database"] = fileExists(database) ? readBytes(database) : "<none>";
  return all;
}

// After a run, undo leaves the collection folder and the database byte for
// byte as they were before it: earlier lists, logs and database replaced
// by the run come back, those the run made go.
TEST(Undo, PutsTheTreeBackAsItWas) {
  std::vector<Words> runs = {{"rename", "changes"}, {"move"}, {"inplace"}, {"rename", "zip"}, {"inplace", "zip"}};
  if (!underRunner()) runs.push_back({"moveit"});
  for (const Words& words : runs) {
    SCOPED_TRACE(joined(words));
    TestTree tree;
    writeMixedCollection(tree);
    ASSERT_EQ(tree.run({"list"}).exitCode, 0);
    writeFile(tree.work("7800Log.txt"), "an earlier changes log\n");
    Snapshot before = collectionAndDatabase(tree);
    RunResult run = tree.run(words);
    ASSERT_NE(collectionAndDatabase(tree), before) << run.out;
    RunResult undo = tree.run({"undo"});
    EXPECT_EQ(undo.exitCode, 0) << undo.out;
    EXPECT_EQ(collectionAndDatabase(tree), before) << run.out << undo.out;
    EXPECT_NE(undo.out.find("Undone: "), std::string::npos) << undo.out;
  }
}

TEST(Undo, TwiceDoesNothingTheSecondTime) {
  TestTree tree;
  writeMixedCollection(tree);
  EXPECT_NE(tree.run({"undo"}).out.find("No run made in"), std::string::npos);
  tree.run({"rename"});
  EXPECT_EQ(tree.run({"undo"}).exitCode, 0);
  Snapshot undone = collectionAndDatabase(tree);
  RunResult again = tree.run({"undo"});
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_NE(again.out.find("was undone already: nothing to do"), std::string::npos) << again.out;
  EXPECT_EQ(collectionAndDatabase(tree), undone);
}

// A file changed since the run left it is not the run's to take back: it
// stays where it is, named, and the undo fails; the rest goes back.
TEST(Undo, LeavesAFileChangedSinceTheRun) {
  TestTree tree;
  writeMixedCollection(tree);
  tree.run({"rename"});
  std::string renamed = tree.work("7800Ren/" + std::string(colorSelector) + ".a78");
  std::string changed = colorImage;
  changed[200] ^= 1;
  writeFile(renamed, changed);
  RunResult undo = tree.run({"undo"});
  EXPECT_EQ(undo.exitCode, 1);
  EXPECT_NE(undo.out.find("it changed since the run left it"), std::string::npos) << undo.out;
  EXPECT_EQ(readBytes(renamed), changed);
  // Of the two copies, the one among the duplicates went back.
  EXPECT_NE(fileExists(tree.work("cs.a78")), fileExists(tree.work("cs copy.a78")));
  EXPECT_EQ(readBytes(tree.work("s2.a78.gz")), gzipBytes(sensoImage));
}

// Without the trash a tidy run's sources are gone for good, and undo says
// so; what it can put back, it does.
TEST(Undo, CannotBringBackWhatPurgeRemoved) {
  TestTree tree;
  writeFile(tree.work("cs.a78"), colorImage);
  RunResult run = tree.run({"rename", "zip", "purge"});
  EXPECT_FALSE(fileExists(tree.work("7800Trash")));
  RunResult undo = tree.run({"undo"});
  EXPECT_EQ(undo.exitCode, 1);
  EXPECT_NE(undo.out.find("Cannot restore cs.a78: the run removed it for good (purge)"), std::string::npos)
      << undo.out;
  EXPECT_FALSE(fileExists(tree.work("7800Ren")));
}

// The run log keeps the last ten runs of a folder, and undo takes back the
// last only.
TEST(Undo, KeepsTenRunsAndTakesBackTheLast) {
  TestTree tree;
  writeFile(tree.work("cs.a78"), colorImage);
  for (int i = 0; i < 12; ++i) tree.run({"inplace"});
  std::string logs = fs::path(tree.stateFile("Nuvo7800.db")).parent_path().string() + "/Nuvo7800.runs";
  std::size_t runs = 0;
  for (const auto& folder : fs::directory_iterator(logs)) {
    for (const auto& run : fs::directory_iterator(folder.path())) runs += run.is_directory() ? 1 : 0;
  }
  EXPECT_EQ(runs, 10u);
}

}  // namespace
