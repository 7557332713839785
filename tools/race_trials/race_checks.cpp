/*
 * Checks the tree after one raced run and gathers every fault into one RaceFindings. checkInside
 * finds each collection file by its content among the files below "work", "home" and "sub-away",
 * checks the name it carries where it was found, and counts how many times it was found.
 * checkOutside checks that the outside folder kept exactly its own files, unchanged. It also
 * checks that no "theirs-" name appears in the run's output or in any file below "work" or "home",
 * and that neither the Have list nor the database and its journal hold an outside entry.
 */
#include "race_checks.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>

#include "romdb/builtin_table.h"
#include "support/a78_image.h"

namespace fs = std::filesystem;

namespace {

const BuiltInTable& builtIn() {
  static const BuiltInTable table;
  return table;
}

bool startsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

// The known name the file's own data earns, or empty.
std::string earnedName(const std::string& bytes) {
  // A file of 128 bytes or fewer never earns a name, and its CRC is not taken; find gives a
  // negative entry when the CRC is not in the table.
  int entry = bytes.size() > 128 ? builtIn().find(a78DataCrc(bytes)) : -1;
  return entry < 0 ? "" : builtIn().displayName(entry);
}

// ".a78", then the numbered names of the duplicates folder: ".a79" to ".a99".
bool isNumberedExtension(const std::string& extension) {
  if (extension.size() != 4 || !startsWith(extension, ".a")) return false;
  if (!std::isdigit(static_cast<unsigned char>(extension[2])) || !std::isdigit(static_cast<unsigned char>(extension[3])))
    return false;
  // ".a85" gives 8*10+5 = 85 and passes; ".a77" gives 77 and fails; ".a7x" already fails the digit
  // test above.
  int number = (extension[2] - '0') * 10 + (extension[3] - '0');
  return number >= 78 && number <= 99;
}

using NamesByFolder = std::map<std::string, std::set<std::string>>;

// Where a file of the collection now is ("work/7800Ren/x.a78", relative to
// the root), checked against the names it may carry there. Exchanges move
// names within a folder only.
std::string nameProblem(const RaceFile& file, const std::string& where, const NamesByFolder& names) {
  fs::path path(where);
  std::string name = path.filename().string(), folder = path.parent_path().generic_string();
  if (startsWith(where, "work/7800Ren/") || startsWith(where, "work/7800Dupes/")) {
    std::string earned = earnedName(file.bytes), extension = path.extension().string();
    bool numbered = startsWith(where, "work/7800Dupes/") ? isNumberedExtension(extension) : extension == ".a78";
    // An unknown image has an empty earned name, so it is always a fault in these two folders.
    if (!earned.empty() && path.stem().string() == earned && numbered) return "";
    return "wrong name: " + where + " holds " + file.folder + "/" + file.name + ", which earns \"" + earned + "\"";
  }
  if (folder == "home/temp") {
    // Leading underscores are dropped, so "__g003.a78" is checked as "g003.a78"; when the name is
    // all underscores, find gives npos, min clamps it to the size, and the name becomes empty.
    name = name.substr(std::min(name.size(), name.find_first_not_of('_')));
  } else if (folder != file.folder) {
    return "moved where it should not go: " + where + " (" + file.folder + "/" + file.name + ")";
  }
  // at cannot throw here, because checkInside puts the folder of every inside file into names.
  if (names.at(file.folder).count(name) != 0) return "";
  return "wrong name: " + where + " holds " + file.folder + "/" + file.name;
}

// Every file below the root's folder `top`, relative to the root, links
// not followed.
std::vector<std::string> filesBelow(const fs::path& root, const std::string& top) {
  std::vector<std::string> files;
  // A folder that is not there, such as "sub-away" once the sub-folder is back in place, gives an
  // empty list.
  if (!fs::exists(root / top)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
    if (entry.is_regular_file()) files.push_back(entry.path().lexically_relative(root).generic_string());
  }
  return files;
}

void checkInside(const TestTree& tree, const RaceCollection& collection, RaceFindings* findings) {
  NamesByFolder names;
  for (const RaceFile& file : collection.inside) names[file.folder].insert(file.name);
  // Files are matched by their whole content, so a copy under any name or in any folder is still
  // recognised; files whose bytes match no collection file, such as the Have list, are skipped.
  auto index = indexRaceFiles(collection.inside);
  std::map<const RaceFile*, int> copies;
  // "sub-away" is searched too, so a file left behind there is counted rather than reported lost.
  for (const char* top : {"work", "home", "sub-away"}) {
    for (const std::string& where : filesBelow(tree.root(), top)) {
      auto found = index.find(readBytes(tree.root() + "/" + where));
      if (found == index.end()) continue;
      ++copies[found->second];
      ++findings->filesChecked;
      std::string problem = nameProblem(*found->second, where, names);
      if (!problem.empty()) findings->faults.push_back(problem);
    }
  }
  // operator[] gives 0 for a file never seen, so a lost file reports 0 and a doubled one 2 or
  // more.
  for (const RaceFile& file : collection.inside) {
    if (copies[&file] != 1)
      findings->faults.push_back(file.folder + "/" + file.name + " found " + std::to_string(copies[&file]) + " times");
  }
}

// The records of a database or journal of the built-in table: behind the
// 8 bytes of its header, 4 bytes each.
std::set<std::string> ownedRecords(const std::string& bytes) {
  std::set<std::string> records;
  // A 17-byte input gives records at 8 and 12; the last byte cannot fill a record and is dropped.
  for (std::size_t at = 8; at + 4 <= bytes.size(); at += 4) records.insert(bytes.substr(at, 4));
  return records;
}

// The outside folder as it was; nothing the run wrote or said names its
// files, and the run owns none of their entries.
void checkOutside(const TestTree& tree, const RaceCollection& collection, const RunResult& run,
                  RaceFindings* findings) {
  std::set<std::string> expected;
  for (const RaceFile& file : collection.outside) {
    expected.insert(file.name);
    ++findings->filesChecked;
    if (readBytes(tree.root() + "/outside/" + file.name) != file.bytes)
      findings->faults.push_back("outside file changed or gone: " + file.name);
  }
  for (const auto& entry : fs::directory_iterator(tree.root() + "/outside")) {
    if (expected.count(entry.path().filename().string()) == 0)
      findings->faults.push_back("outside folder gained " + entry.path().filename().string());
  }
  // Every outside file name starts with "theirs-", so any occurrence in the run's output or in a
  // file it left below "work" or "home" counts as naming one.
  std::string said = run.out + run.err;
  for (const char* top : {"work", "home"}) {
    for (const std::string& where : filesBelow(tree.root(), top)) said += readBytes(tree.root() + "/" + where);
  }
  if (said.find("theirs-") != std::string::npos) findings->faults.push_back("an outside file is named by the run");
  // The leading newline lets the first line match the whole-line search below.
  std::string have = "\n" + readBytes(tree.work("7800Have.txt"));
  std::set<std::string> records = ownedRecords(readBytes(tree.bin("Nuvo7800.db")));
  for (const std::string& record : ownedRecords(readBytes(tree.bin("Nuvo7800.db.journal")))) records.insert(record);
  for (int entry : collection.outsideEntries) {
    const char* name = builtIn().displayName(entry);
    if (have.find("\n" + std::string(name) + "\n") != std::string::npos)
      findings->faults.push_back(std::string("the Have list names an outside image: ") + name);
    std::uint32_t crc = builtIn().entryCrc(entry);
    // The CRC is laid out high byte first, so 0x11223344 gives the bytes 11 22 33 44, to compare
    // with the 4-byte records.
    const char record[4] = {char(crc >> 24), char(crc >> 16), char(crc >> 8), char(crc)};
    if (records.count(std::string(record, 4)) != 0)
      findings->faults.push_back(std::string("the database or its journal owns an outside image: ") + name);
  }
}

}  // namespace

// Inside checks run first, then outside ones, and both add to the same findings.
RaceFindings checkRaceRun(const TestTree& tree, const RaceCollection& collection, const RunResult& run) {
  RaceFindings findings;
  checkInside(tree, collection, &findings);
  checkOutside(tree, collection, run, &findings);
  return findings;
}
