// End-to-end test support: a fresh temporary folder tree with the program
// copied into it (so that the folder of the executable, and the home folder
// where the POSIX build keeps its database and NuvoInfo.cfg, belong to the
// test), and a way to run it there.
//
// NUVO_EXE names another executable to test (the Windows build), and
// NUVO_RUNNER a command to run it with (wine).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/temp_folder.h"

struct RunResult {
  std::string out;  // standard output
  std::string err;  // standard error
  int exitCode = -1;
};

/// How TestTree::run starts the program, beyond its arguments.
struct RunSetup {
  /// The folder to run in, relative to the root.
  std::string folder = "work";
  /// Changes to the environment after the tree's own settings: "NAME=value"
  /// sets a variable, "NAME" alone removes it.
  std::vector<std::string> environment;
  /// Standard input from a pipe that stays open (nobody types, nothing
  /// ends it) instead of a closed one; the run is then cut off after
  /// `timeLimitSeconds`, with exit code 124.
  bool inputStaysOpen = false;
  int timeLimitSeconds = 60;
  /// A shell command run in the folder just before the program starts
  /// (for instance one that removes the folder).
  std::string beforeStart;
};

class TestTree {
 public:
  TestTree();
  ~TestTree();
  TestTree(const TestTree&) = delete;
  TestTree& operator=(const TestTree&) = delete;

  /// The root; the program sits in root/bin, runs in root/work, and HOME is
  /// root/home (where the POSIX build puts the "C:\" fallback).
  const std::string& root() const { return root_.path(); }
  std::string work(const std::string& relative = "") const;
  std::string bin(const std::string& relative = "") const;
  std::string home(const std::string& relative = "") const;

  /// Runs the program in root/work (or `folder` under root) with standard
  /// input closed. HOME is root/home; NUVO7800_HOME, XDG_CONFIG_HOME and
  /// XDG_DATA_HOME are removed, so the state folders are the tree's own.
  /// Under a runner LC_ALL is C.UTF-8, so that wine sees the tree's UTF-8
  /// names as the names they spell.
  RunResult run(const std::vector<std::string>& args, const std::string& folder = "work") const;
  RunResult run(const std::vector<std::string>& args, const RunSetup& setup) const;

  /// Where the program under test keeps its state file `name`
  /// ("Nuvo7800.db" or "NuvoInfo.cfg") in this tree with the default
  /// environment: root/bin for the Windows build, or when root/bin already
  /// holds either file (a portable copy); otherwise the per-user folders
  /// below root/home.
  std::string stateFile(const std::string& name) const;

  /// Every file and folder below `folder` (relative to root), sorted, with
  /// folders ending in "/".
  std::vector<std::string> listing(const std::string& folder = "work") const;

 private:
  TempFolder root_{"nuvo-e2e-"};
  std::string exe_;
};

/// True when the program under test runs under a runner (wine).
bool underRunner();

/// When set (the end-to-end tests set it to a test failure), called for
/// each journal or lock that a run ending by itself (exit status 0 or 1)
/// leaves in a state folder and that was not there as it is before: a run
/// that ends leaves only its databases and settings there.
extern void (*stateFolderLeftover)(const std::string& message);

/// The journals and locks in the tree's state folders, each with its bytes.
std::vector<std::pair<std::string, std::string>> stateFolderLeftovers(const std::string& root);

void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);   // text: CR LF read as LF under wine
std::string readBytes(const std::string& path);  // binary, exactly as stored
bool fileExists(const std::string& path);
void makeFolder(const std::string& path);
