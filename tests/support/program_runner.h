// End-to-end test support: a fresh temporary folder tree with the program
// copied into it (so that the folder of the executable, where the database
// and NuvoInfo.cfg live, belongs to the test), and a way to run it there.
//
// NUVO_EXE names another executable to test (the Windows build), and
// NUVO_RUNNER a command to run it with (wine).
#pragma once

#include <string>
#include <vector>

struct RunResult {
  std::string out;  // standard output
  std::string err;  // standard error
  int exitCode = -1;
};

class TestTree {
 public:
  TestTree();
  ~TestTree();
  TestTree(const TestTree&) = delete;
  TestTree& operator=(const TestTree&) = delete;

  /// The root; the program sits in root/bin, runs in root/work, and HOME is
  /// root/home (where the POSIX build puts the "C:\" fallback).
  const std::string& root() const { return root_; }
  std::string work(const std::string& relative = "") const;
  std::string bin(const std::string& relative = "") const;
  std::string home(const std::string& relative = "") const;

  /// Runs the program in root/work (or `folder` under root) with standard
  /// input closed.
  RunResult run(const std::vector<std::string>& args, const std::string& folder = "work") const;

  /// Every file and folder below `folder` (relative to root), sorted, with
  /// folders ending in "/".
  std::vector<std::string> listing(const std::string& folder = "work") const;

 private:
  std::string root_;
  std::string exe_;
};

/// True when the program under test runs under a runner (wine).
bool underRunner();

void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);   // text: CR LF read as LF under wine
std::string readBytes(const std::string& path);  // binary, exactly as stored
bool fileExists(const std::string& path);
void makeFolder(const std::string& path);
