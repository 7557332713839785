// Where the database and NuvoInfo.cfg live: beside the program on Windows;
// on POSIX by NUVO7800_HOME, a portable copy's own folder, or the user's
// XDG folders, and never the root of the file system.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_fixtures.h"

namespace {

const std::string headerOnly = std::string("NUVO\0\0\0\x0a", 8);
const std::string oneOwned = std::string("NUVO\0\0\0\x0a\xd9\x8b\xc2\xf8", 12);

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct StateCase {
  const char* what;
  std::vector<std::string> environment;  // "@" stands for the tree's root
  const char* inBin;                     // a state file already beside the program, or ""
  const char* configFolder;              // where NuvoInfo.cfg is looked for, below the root
  const char* databaseFolder;            // where the database is read and written
};

std::string withRoot(const TestTree& tree, std::string text) {
  std::size_t at = text.find('@');
  return at == std::string::npos ? text : text.replace(at, 1, tree.root());
}

// Every place a database could wrongly end up in the cases below.
const char* const databasePlaces[] = {"bin/",   "home/.local/share/nuvo7800/", "xdg-data/nuvo7800/",
                                      "state/", "work/rel/", "work/xdg-data/nuvo7800/", "work/"};

TEST(StateFolders, PosixRulesPickTheFolders) {
  if (underRunner()) GTEST_SKIP() << "POSIX rules; the Windows build keeps its state beside the program";
  const StateCase cases[] = {
      {"the user's folders by default", {}, "", "home/.config/nuvo7800/", "home/.local/share/nuvo7800/"},
      {"XDG variables",
       {"XDG_CONFIG_HOME=@/xdg-config", "XDG_DATA_HOME=@/xdg-data/"},
       "",
       "xdg-config/nuvo7800/",
       "xdg-data/nuvo7800/"},
      {"empty or relative XDG variables count as unset",
       {"XDG_CONFIG_HOME=", "XDG_DATA_HOME=xdg-data"},
       "",
       "home/.config/nuvo7800/",
       "home/.local/share/nuvo7800/"},
      {"NUVO7800_HOME wins over all else",
       {"NUVO7800_HOME=@/state", "XDG_DATA_HOME=@/xdg-data"},
       "NuvoInfo.cfg",
       "state/",
       "state/"},
      {"a relative NUVO7800_HOME is taken from the start folder", {"NUVO7800_HOME=rel"}, "", "work/rel/", "work/rel/"},
      {"a portable copy by its NuvoInfo.cfg", {}, "NuvoInfo.cfg", "bin/", "bin/"},
      {"a portable copy by its database", {"XDG_DATA_HOME=@/xdg-data"}, "Nuvo7800.db", "bin/", "bin/"},
  };
  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestTree tree;
    std::string inBin = c.inBin;
    if (inBin == "Nuvo7800.db") writeFile(tree.bin(inBin), headerOnly);
    if (inBin == "NuvoInfo.cfg") writeFile(tree.bin(inBin), "[A7800]\n");
    std::string config = tree.root() + "/" + c.configFolder + "NuvoInfo.cfg";
    std::string database = tree.root() + "/" + c.databaseFolder + "Nuvo7800.db";
    // A copy made portable by its database alone has no NuvoInfo.cfg.
    bool configGiven = inBin != "Nuvo7800.db";
    if (configGiven) writeFile(config, "[A7800]\nEXT=.a78.zz\n");  // shows in the scanning line when read
    writeFile(tree.work("mine.a78"), makeA78Image(16512, colorSelectorCrc));
    RunSetup setup;
    for (const std::string& change : c.environment) setup.environment.push_back(withRoot(tree, change));
    RunResult r = tree.run({"list"}, setup);
    EXPECT_EQ(r.exitCode, 0);
    if (configGiven) {
      EXPECT_TRUE(contains(r.out, withSeparators("Scanning .\\*.a78.zz\n"))) << r.out;
    } else {
      EXPECT_TRUE(contains(r.out, "Cannot open " + config + ", Using Default Settings\n")) << r.out;
    }
    if (inBin != "Nuvo7800.db") {
      EXPECT_TRUE(contains(r.out, "Unable to open " + database + "\n")) << r.out;
    }
    EXPECT_EQ(readBytes(database), oneOwned);
    for (const char* place : databasePlaces) {
      if (std::string(place) == c.databaseFolder) continue;
      EXPECT_FALSE(fileExists(tree.root() + "/" + place + "Nuvo7800.db")) << place;
    }
  }
}

// Nothing to keep the state in: the run goes on as with NODB and says so
// once, even when a report reads the settings a second time.
TEST(StateFolders, WithoutAnyFolderTheRunGoesOnAsWithNodb) {
  if (underRunner()) GTEST_SKIP() << "POSIX rules; the Windows build keeps its state beside the program";
  bool rootHadDatabase = fileExists("/Nuvo7800.db");
  const std::string notice =
      "No folder can be had for Nuvo7800.db and NuvoInfo.cfg: going on as with NODB and default settings\n";
  for (const char* mode : {"list", "audit2"}) {
    SCOPED_TRACE(mode);
    TestTree tree;
    writeFile(tree.work("mine.a78"), makeA78Image(16512, colorSelectorCrc));
    RunSetup setup;
    setup.environment = {"HOME"};
    RunResult r = tree.run({mode}, setup);
    EXPECT_EQ(r.exitCode, 0);
    std::size_t at = r.out.find(notice);
    EXPECT_NE(at, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(notice, at + 1), std::string::npos);
    EXPECT_FALSE(contains(r.out, "Cannot open ")) << r.out;
    EXPECT_TRUE(contains(r.out, "NODB specified, ignoring Nuvo7800.db\n")) << r.out;
    EXPECT_EQ(fileExists(tree.work("7800Have.txt")), std::string(mode) == "list");
    EXPECT_TRUE(tree.listing("home").empty());
    EXPECT_EQ(tree.listing("bin").size(), 1u);  // the program alone
  }
  if (!rootHadDatabase) {
    EXPECT_FALSE(fileExists("/Nuvo7800.db"));
  }
}

TEST(StateFolders, WindowsKeepsTheStateBesideTheProgram) {
  if (!underRunner()) GTEST_SKIP() << "the Windows build under wine";
  TestTree tree;
  writeFile(tree.work("mine.a78"), makeA78Image(16512, colorSelectorCrc));
  RunSetup setup;
  setup.environment = {"NUVO7800_HOME=" + tree.root() + "/state", "XDG_DATA_HOME=" + tree.root() + "/xdg-data"};
  RunResult r = tree.run({"list"}, setup);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(contains(r.out, "bin\\Nuvo7800.db\n")) << r.out;  // "Unable to open" names the full path
  EXPECT_EQ(readBytes(tree.bin("Nuvo7800.db")), oneOwned);
  EXPECT_FALSE(fileExists(tree.root() + "/state"));
  EXPECT_FALSE(fileExists(tree.root() + "/xdg-data"));
}

}  // namespace
