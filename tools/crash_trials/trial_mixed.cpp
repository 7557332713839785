// Crash trials over archives a tidy run must keep: ZIPs of an image and a
// text, of two images and a text, and such ZIPs with a damaged directory
// (an entry's name length far past the end), among plain images. And two
// runs started together on one state folder from two collections, one of
// them killed. After every step every member of every file must exist
// somewhere below the work folders (the file untouched, or the member
// placed) and every image placed must be owned in the database or its
// journal.
#include "trial_mixed.h"

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <thread>

#include "archive/zip_reader.h"
#include "core/byte_source.h"
#include "romdb/builtin_table.h"
#include "support/a78_image.h"
#include "support/zip_writer.h"
#include "trial_checks.h"
#include "trial_process.h"

namespace fs = std::filesystem;

namespace {

// members hold each member's exact bytes, the images first and the text last; entries line up with
// the leading image members, so a member index at or past entries.size() is the text. damaged
// marks the ZIPs whose directory was altered.
struct MixedFile {
  std::string name;
  std::string bytes;
  std::vector<std::string> members;  // what it holds (a plain image holds itself)
  std::vector<int> entries;          // the known entries of its images
  bool damaged = false;
};

// A problem no image's loss: a text member of a damaged archive (the
// readers' listings decide whether the archive is kept).
const char* const damagedTextLost = " (a text member of a damaged archive)";

// Zero-padded to four digits, so 7 and ".zip" give m0007.zip.
std::string numbered(int i, const char* extension) {
  char name[32];
  std::snprintf(name, sizeof name, "m%04d%s", i, extension);
  return name;
}

// The second central directory entry's name length set to 60000.
std::string damaged(std::string zip) {
  // Finds the first central directory header, then the next one after it; with fewer than two, the
  // bytes come back unchanged.
  std::size_t first = zip.find("PK\x01\x02");
  std::size_t second = first == std::string::npos ? first : zip.find("PK\x01\x02", first + 4);
  if (second != std::string::npos) {
    // Offset 28 of a central directory header is its two-byte little-endian file name length, so
    // 60000 (0xEA60) is written as 0x60 then 0xEA.
    zip[second + 28] = static_cast<char>(60000 & 0xff);
    zip[second + 29] = static_cast<char>(60000 >> 8);
  }
  return zip;
}

std::vector<MixedFile> makeMixedCollection(int count) {
  std::vector<MixedFile> files;
  for (int i = 0; i < count; ++i) {
    // Entries step by 7 over the first 120, and the second image's entry is 3 further on: i = 20
    // gives 20 and 23, and i = 17 gives 119 and 2.
    int entry = (i * 7) % 120, other = (i * 7 + 3) % 120;
    std::string image = makeA78Image(8320, knownEntryCrc(KnownRomTable[entry]), i + 1);
    // The seeds i + 1 and i + 5000 keep the two images of a file, and those of different files,
    // apart.
    std::string second = makeA78Image(8320, knownEntryCrc(KnownRomTable[other]), i + 5000);
    std::string text = "Notes on m" + std::to_string(i) + "\n";
    switch (i % 4) {
      case 0:
        files.push_back({numbered(i, ".zip"), makeZip({{"game.a78", image, true}, {"readme.txt", text, true}}),
                         {image, text}, {entry}});
        break;
      case 1:
        files.push_back({numbered(i, ".zip"),
                         makeZip({{"a.a78", image, true}, {"b.a78", second, true}, {"readme.txt", text, false}}),
                         {image, second, text}, {entry, other}});
        break;
      case 2:
        // The damaged header is the second one, readme.txt's, so the image's own directory entry
        // stays intact.
        files.push_back({numbered(i, ".zip"), damaged(makeZip({{"game.a78", image, true}, {"readme.txt", text}})),
                         {image, text}, {entry}, true});
        break;
      default:
        files.push_back({numbered(i, ".a78"), image, {image}, {entry}});
    }
  }
  return files;
}

// Each readable member of a ZIP.
void addMembers(const std::string& bytes, std::set<std::string>* found) {
  // A file that does not begin with a ZIP local header adds nothing, and so does a ZIP that fails
  // to open.
  if (bytes.compare(0, 4, "PK\x03\x04") != 0) return;
  ZipArchive* zip = nullptr;
  ZipProblem problem;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  if (zipOpen(ByteSource::inMemory(data, bytes.size()), &zip, &problem) != ZipStatus::Ok) return;
  const ZipEntry* entry = nullptr;
  // Listing stops at the first status other than Ok; an entry that fails to read is left out.
  while (zipNextEntry(zip, &entry, &problem) == ZipStatus::Ok) {
    std::string member(entry->uncompressedSize, '\0');
    auto* dest = reinterpret_cast<unsigned char*>(&member[0]);
    if (zipReadEntry(entry, zip, dest, &problem) == ZipStatus::Ok) found->insert(member);
  }
  zipClose(zip);
}

// files holds every file's whole bytes and members every readable ZIP member, both as sets of
// contents.
struct TreeContents {
  std::set<std::string> files, members;
  std::vector<std::string> staging;
  std::vector<std::string> placedImages;  // members of archives below the rename and duplicates folders
};

TreeContents contentsOf(const std::string& work) {
  TreeContents c;
  for (const auto& entry : fs::recursive_directory_iterator(work)) {
    if (!entry.is_regular_file()) continue;
    std::string relative = entry.path().lexically_relative(work).generic_string();
    if (isStagingName(relative)) c.staging.push_back(relative);
    std::string bytes = readBytes(entry.path().string());
    std::set<std::string> members;
    addMembers(bytes, &members);
    // Only ZIP members are gathered, so a plain file below these folders adds nothing to
    // placedImages, and staged archives there are left out.
    bool placed = relative.rfind("7800Ren/", 0) == 0 || relative.rfind("7800Dupes/", 0) == 0;
    if (placed && !isStagingName(relative)) c.placedImages.insert(c.placedImages.end(), members.begin(), members.end());
    c.files.insert(bytes);
    c.members.insert(members.begin(), members.end());
  }
  return c;
}

// Every member of every file somewhere; every image placed owned.
void checkMixedTree(const TestTree& tree, const std::string& work, const std::vector<MixedFile>& files, bool finished,
                    std::vector<std::string>* problems) {
  // A file counts as kept when identical bytes exist anywhere below work; otherwise each member
  // must exist as a whole file or as a member of some ZIP.
  TreeContents c = contentsOf(work);
  for (const MixedFile& file : files) {
    if (c.files.count(file.bytes) != 0) continue;
    for (std::size_t m = 0; m < file.members.size(); ++m) {
      if (c.files.count(file.members[m]) != 0 || c.members.count(file.members[m]) != 0) continue;
      bool text = m >= file.entries.size();
      problems->push_back(file.name + ": member " + std::to_string(m) + " is nowhere" +
                          (text && file.damaged ? damagedTextLost : ""));
    }
  }
  // A staged archive is allowed after a kill but not after a run that finished.
  if (finished && !c.staging.empty()) problems->push_back("a staged archive is left: " + c.staging[0]);
  const TrialTable table = builtInTrialTable();
  std::vector<std::string> records, journal;
  readRecords(readBytes(tree.bin(table.databaseName)), table, &records);
  // The journal is only read after a kill; after a finished run only the database counts.
  if (!finished) readRecords(readBytes(tree.bin(table.journalName())), table, &journal);
  std::set<std::string> owned(records.begin(), records.end());
  owned.insert(journal.begin(), journal.end());
  for (const std::string& image : c.placedImages) {
    // Entry 0 is a placeholder, replaced by the entry of whichever known image member has these
    // bytes; a placed member that matches none (a text) is not checked. With the built-in table
    // the record is the CRC alone, so the size does not matter.
    TrialFile asFile{"", image, 0, image.size(), image};
    bool known = false;
    for (const MixedFile& file : files) {
      for (std::size_t m = 0; m < file.entries.size(); ++m) {
        if (file.members[m] != image) continue;
        asFile.entry = file.entries[m];
        known = true;
      }
    }
    if (known && owned.count(table.recordOf(asFile)) == 0) problems->push_back("ownership record lost for a placed image");
  }
  if (finished) {
    // After a finished run, none of the journal, the zips list or the lock may remain beside the
    // program.
    for (const char* name : {"Nuvo7800.db.journal", "Nuvo7800.db.zips", "Nuvo7800.lock"}) {
      if (fs::exists(tree.bin(name))) problems->push_back(std::string(name) + " is left");
    }
  }
}

void writeMixed(const std::vector<MixedFile>& files, const std::string& folder) {
  for (const MixedFile& file : files) writeFile(folder + "/" + file.name, file.bytes);
}

// Also true for an empty list.
bool onlyDamagedText(const std::vector<std::string>& problems) {
  for (const std::string& problem : problems) {
    if (problem.find(damagedTextLost) == std::string::npos) return false;
  }
  return true;
}

void report(const char* mode, int trials, int failed, int onlyDamaged, const std::vector<std::string>& firstProblems) {
  std::printf("%s: %d passed, %d failed (%d of them only for text members of damaged archives)\n", mode,
              trials - failed, failed, onlyDamaged);
  // At most 12 problems are printed.
  for (std::size_t i = 0; i < firstProblems.size() && i < 12; ++i) std::printf("  %s\n", firstProblems[i].c_str());
  std::fflush(stdout);
}

// A clean run first times a full run and checks its result; its failure is reported but not
// counted in the return. Each trial then kills at a delay drawn from [0, fullRun), checks, runs to
// the end on the same tree and checks again, and problems from either check make one failed trial.
int killMixedRuns(const std::vector<MixedFile>& files, int trials, std::mt19937* rng) {
  double fullRun = 0;
  {
    TestTree tree;
    writeMixed(files, tree.work());
    fullRun = runToEnd(tree, {"rename", "zip"});
    std::vector<std::string> problems;
    checkMixedTree(tree, tree.work(), files, true, &problems);
    if (!problems.empty()) report("rename zip mixed (clean run)", 1, 1, onlyDamagedText(problems) ? 1 : 0, problems);
  }
  std::printf("rename zip mixed: a full run takes %.3f s\n", fullRun);
  int failed = 0, onlyDamaged = 0;
  std::vector<std::string> shown;
  for (int n = 0; n < trials; ++n) {
    TestTree tree;
    writeMixed(files, tree.work());
    double delay = std::uniform_real_distribution<double>(0, fullRun)(*rng);
    runAndKill(tree, {"rename", "zip"}, delay);
    std::vector<std::string> problems;
    checkMixedTree(tree, tree.work(), files, false, &problems);
    for (std::string& p : problems) p = "after the kill at " + std::to_string(delay) + " s: " + p;
    runToEnd(tree, {"rename", "zip"});
    std::vector<std::string> later;
    checkMixedTree(tree, tree.work(), files, true, &later);
    for (std::string& p : later) problems.push_back("after the second run: " + p);
    if (problems.empty()) continue;
    ++failed;
    onlyDamaged += onlyDamagedText(problems) ? 1 : 0;
    // The shown problems are the first failing trial's, replaced only while all of them are
    // damaged-text ones, so a real loss is preferred for the report.
    if (shown.empty() || onlyDamagedText(shown)) shown = problems;
  }
  report("rename zip mixed", trials, failed, onlyDamaged, shown);
  return failed;
}

// Two collections, one state folder (beside the first tree's program): both
// started at once, the first killed at a random moment, then each run to
// its end in turn. A run refused by the lock changes nothing.
int twoRunsTogether(const std::vector<MixedFile>& files, int trials, std::mt19937* rng) {
  int failed = 0, refused = 0, onlyDamaged = 0;
  std::vector<std::string> shown;
  // With 10 files each half gets 5; with an odd count the second half gets the extra one.
  std::size_t half = files.size() / 2;
  std::vector<MixedFile> first(files.begin(), files.begin() + half), second(files.begin() + half, files.end());
  for (int n = 0; n < trials; ++n) {
    TestTree tree;
    std::string otherWork = tree.root() + "/work2";
    makeFolder(otherWork);
    writeMixed(first, tree.work());
    writeMixed(second, otherWork);
    std::string log = tree.root() + "/second-run.txt";
    // The second run works in work2 with the same HOME and state folder as the first, its console
    // output going to the log.
    std::string command = "cd '" + otherWork + "' && HOME='" + tree.home() + "' " + stateHomeSetting(tree) + " '" +
                          tree.bin("nuvo7800") + "' rename zip >'" + log + "' 2>&1";
    // The thread is started just before runAndKill, so both runs start nearly together; join waits
    // for the second run's end before anything is checked.
    std::thread other([&command] { std::system(command.c_str()); });
    // The kill comes within 0 to 0.5 s, whatever the full run's length.
    runAndKill(tree, {"rename", "zip"}, std::uniform_real_distribution<double>(0, 0.5)(*rng));
    other.join();
    if (readBytes(log).find("Another run holds the state folder") != std::string::npos) ++refused;
    std::vector<std::string> problems;
    checkMixedTree(tree, tree.work(), first, false, &problems);
    checkMixedTree(tree, otherWork, second, false, &problems);
    // The runs finish in turn: first the killed tree's run, then the second collection's by the
    // same command.
    runToEnd(tree, {"rename", "zip"});
    std::system(command.c_str());
    std::vector<std::string> later;
    checkMixedTree(tree, tree.work(), first, true, &later);
    checkMixedTree(tree, otherWork, second, true, &later);
    for (std::string& p : later) problems.push_back("after both ran to their end: " + p);
    if (problems.empty()) continue;
    ++failed;
    onlyDamaged += onlyDamagedText(problems) ? 1 : 0;
    if (shown.empty() || onlyDamagedText(shown)) shown = problems;
  }
  std::printf("two runs together: %d of %d second runs found the state folder held\n", refused, trials);
  report("two runs together", trials, failed, onlyDamaged, shown);
  return failed;
}

}  // namespace

// An empty onlyMode runs both modes; the result is the sum of their failed trials.
int runMixedTrials(int trials, int files, std::mt19937* rng, const std::string& onlyMode) {
  const std::vector<MixedFile> collection = makeMixedCollection(files);
  int failed = 0;
  if (onlyMode.empty() || onlyMode == "rename zip mixed") failed += killMixedRuns(collection, trials, rng);
  if (onlyMode.empty() || onlyMode == "two runs together") failed += twoRunsTogether(collection, trials, rng);
  return failed;
}
