/*
 * Builds a throwaway folder tree per test, copies the program under test into its bin folder, and
 * runs it there through the shell with a controlled environment and input. Output and error go to
 * files in the root that run() reads back and deletes. When the stateFolderLeftover hook is set,
 * run() snapshots the journals and locks in the state folders before the program starts and
 * reports, after a run that exits with 0 or 1, each one that is new or whose bytes changed.
 */
#include "support/program_runner.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

// Null by default, and then run() takes no snapshot of the state folders at all.
void (*stateFolderLeftover)(const std::string& message) = nullptr;

namespace {

std::string programUnderTest() {
  // NUVO_EXE wins over the path compiled in as NUVO_BUILT_EXE; with neither, the result is empty.
  if (const char* exe = std::getenv("NUVO_EXE")) return exe;
#ifdef NUVO_BUILT_EXE
  return NUVO_BUILT_EXE;
#else
  return "";
#endif
}

std::string runnerPrefix() {
  const char* runner = std::getenv("NUVO_RUNNER");
  // Left unquoted so that the runner variable may carry its own arguments; the trailing space
  // keeps it apart from the quoted executable.
  return runner ? std::string(runner) + " " : std::string();
}

// POSIX single quoting: each ' becomes '\'' so the shell reads the text literally, e.g. it's
// becomes 'it'\''s'.
std::string quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string dropCarriageReturns(std::string text) {
  if (underRunner()) text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

// The tree's own environment, then the setup's changes, as shell commands.
// Wine reads Linux file names in the locale's character set: with a UTF-8
// locale the fixtures' UTF-8 names are the Windows names they spell, not
// one character per byte.
std::string environmentCommands(const std::string& root, const RunSetup& setup) {
  // Removes the variables that could point the program at a state folder outside the tree, so HOME
  // decides where state goes.
  std::string commands = "unset NUVO7800_HOME XDG_CONFIG_HOME XDG_DATA_HOME; export HOME=" + quote(root + "/home") + "; ";
  if (underRunner()) commands += "export LC_ALL=C.UTF-8; ";
  for (const std::string& change : setup.environment) {
    std::size_t equals = change.find('=');
    // An entry without '=' is unset by name; only the value after '=' is quoted.
    if (equals == std::string::npos) {
      commands += "unset " + change + "; ";
    } else {
      commands += "export " + change.substr(0, equals) + "=" + quote(change.substr(equals + 1)) + "; ";
    }
  }
  return commands;
}

bool isJournalOrLock(const std::string& name) {
  for (const char* ending : {".journal", ".zips", ".lock"}) {
    std::size_t length = std::strlen(ending);
    // The name must be longer than the ending, so a file named just ".lock" is not counted;
    // "Nuvo7800.db.journal" is.
    if (name.size() > length && name.compare(name.size() - length, length, ending) == 0) return true;
  }
  return false;
}

// What the run left that was not there before it, as it was.
void failOnNewLeftovers(const std::vector<std::pair<std::string, std::string>>& before, const std::string& root,
                        const std::string& out) {
  for (const auto& found : stateFolderLeftovers(root)) {
    // Entries are compared as (path, bytes) pairs, so a journal that was there before but now
    // holds other bytes is reported too.
    if (std::find(before.begin(), before.end(), found) != before.end()) continue;
    stateFolderLeftover("the run left " + found.first + " in its state folder\n" + out);
  }
}

}  // namespace

std::vector<std::pair<std::string, std::string>> stateFolderLeftovers(const std::string& root) {
  std::vector<std::pair<std::string, std::string>> found;
  // The error_code overload makes a missing folder give no entries instead of throwing.
  for (const std::string& folder : {root + "/bin", root + "/home/.local/share/nuvo7800"}) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
      std::string name = entry.path().filename().string();
      if (isJournalOrLock(name)) found.emplace_back(entry.path().string(), readBytes(entry.path().string()));
    }
  }
  return found;
}

bool underRunner() { return std::getenv("NUVO_RUNNER") != nullptr; }

TestTree::TestTree() {
  // Without its own root a tree would be made in "/".
  if (!root_.ok()) {
    std::fprintf(stderr, "TestTree: cannot make a temporary folder\n");
    std::abort();
  }
  fs::create_directories(root_ / "bin");
  fs::create_directories(root_ / "work");
  fs::create_directories(root_ / "home");
  std::string source = programUnderTest();
  // The copy keeps the source's file name, so exe_ is root/bin/<that name>.
  exe_ = bin(fs::path(source).filename().string());
  fs::copy_file(source, exe_);
}

// The root goes with its TempFolder, read-only folders included.
TestTree::~TestTree() = default;

std::string TestTree::work(const std::string& relative) const { return root_ / "work/" + relative; }
std::string TestTree::bin(const std::string& relative) const { return root_ / "bin/" + relative; }
std::string TestTree::home(const std::string& relative) const { return root_ / "home/" + relative; }

RunResult TestTree::run(const std::vector<std::string>& args, const std::string& folder) const {
  RunSetup setup;
  setup.folder = folder;
  return run(args, setup);
}

RunResult TestTree::run(const std::vector<std::string>& args, const RunSetup& setup) const {
  // With &&, a failed cd stops the whole command before the program starts.
  std::string command = "cd " + quote(root_ / setup.folder) + " && " + environmentCommands(root(), setup);
  if (!setup.beforeStart.empty()) command += setup.beforeStart + "; ";
  // timeout ends the run after the limit and sends a kill 5 seconds later if it is still alive; a
  // run cut off this way exits with 124.
  if (setup.inputStaysOpen) command += "timeout -k 5 " + std::to_string(setup.timeLimitSeconds) + " ";
  command += runnerPrefix() + quote(exe_);
  for (const std::string& arg : args) command += " " + quote(arg);
  // A FIFO that this process holds open for writing: the program's reads
  // wait for input that never comes, as they would on a silent pipe.
  std::string input = "/dev/null";
  int writer = -1;
  if (setup.inputStaysOpen) {
    input = root_ / ".in";
    mkfifo(input.c_str(), 0600);
    // Opening the FIFO read-write does not block waiting for a reader, and this process keeps the
    // write end until system() returns, so the program's reads never see end of input.
    writer = open(input.c_str(), O_RDWR);
  }
  command += " <" + quote(input) + " >" + quote(root_ / ".out") + " 2>" + quote(root_ / ".err");
  RunResult result;
  std::vector<std::pair<std::string, std::string>> before;
  if (stateFolderLeftover != nullptr) before = stateFolderLeftovers(root());
  int status = std::system(command.c_str());
  if (writer >= 0) close(writer);
  if (setup.inputStaysOpen) fs::remove(input);
  // A run ended by a signal gets -1.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = readFile(root_ / ".out");
  result.err = readFile(root_ / ".err");
  fs::remove(root_ / ".out");
  fs::remove(root_ / ".err");
  // Exit codes 124 from timeout and -1 from a signal are left out, so runs that were cut off are
  // not checked for leftovers.
  bool endedByItself = result.exitCode == 0 || result.exitCode == 1;
  if (stateFolderLeftover != nullptr && endedByItself) failOnNewLeftovers(before, root(), result.out + result.err);
  return result;
}

std::string TestTree::stateFile(const std::string& name) const {
  // e.g. "Nuvo7800.db" without a runner or portable copy gives
  // root/home/.local/share/nuvo7800/Nuvo7800.db, and "NuvoInfo.cfg" gives
  // root/home/.config/nuvo7800/NuvoInfo.cfg.
  if (underRunner() || fileExists(bin("NuvoInfo.cfg")) || fileExists(bin("Nuvo7800.db"))) return bin(name);
  bool database = name.size() > 3 && name.compare(name.size() - 3, 3, ".db") == 0;
  return home(database ? ".local/share/nuvo7800/" : ".config/nuvo7800/") + name;
}

std::vector<std::string> TestTree::listing(const std::string& folder) const {
  std::vector<std::string> names;
  fs::path base = root_ / folder;
  for (auto& entry : fs::recursive_directory_iterator(base)) {
    // Forward slashes on every platform, so expected listings can be written once.
    std::string name = fs::relative(entry.path(), base).generic_string();
    names.push_back(entry.is_directory() ? name + "/" : name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

void writeFile(const std::string& path, const std::string& bytes) {
  fs::path parent = fs::path(path).parent_path();
  // A bare file name has no parent and needs no folder.
  if (!parent.empty()) fs::create_directories(parent);
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string readFile(const std::string& path) { return dropCarriageReturns(readBytes(path)); }

bool fileExists(const std::string& path) { return fs::exists(path); }

void makeFolder(const std::string& path) { fs::create_directories(path); }
