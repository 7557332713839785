// The word "zip": every identified image put in place as a TorrentZip
// archive of its own, from every kind of source and in every mode that
// moves files; archives holding several images split, kept whole where
// something in them was not placed; a second run changes nothing.
#include <gtest/gtest.h>

#include <map>

#include "archive/torrentzip_writer.h"
#include "e2e_fixtures.h"
#include "support/rar_archive_writer.h"
#include "support/shell_tools.h"
#include "support/zip_writer.h"

namespace {

const std::string unknownImage = makeUnknownA78Image(16512, 7);

// The TorrentZip archive of one member, as the program must write it.
std::string torrentZipOf(const std::string& member, const std::string& data) {
  std::vector<unsigned char> archive;
  writeTorrentZip(reinterpret_cast<const unsigned char*>(member.data()), member.size(),
                  reinterpret_cast<const unsigned char*>(data.data()), data.size(), &archive);
  return std::string(archive.begin(), archive.end());
}

std::string storedRar(const std::vector<std::pair<std::string, std::string>>& members) {
  std::vector<RarMemberPlan> plans;
  for (const auto& [name, data] : members) plans.push_back(storedMember(name, {data.begin(), data.end()}));
  std::vector<std::uint8_t> archive = buildRarArchive(plans, false);
  return {archive.begin(), archive.end()};
}

std::string zipOf(const std::vector<std::pair<std::string, std::string>>& members) {
  std::vector<ZipMember> zip;
  for (const auto& [name, data] : members) {
    ZipMember member;
    member.name = name;
    member.data = data;
    member.deflate = true;
    zip.push_back(member);
  }
  return makeZip(zip);
}

// Every file below the work folder with its bytes: what a second run must
// leave exactly as it was. The lists are left out: a run in place finds what
// the last one owned again, and lists it as found twice, as any run does.
std::map<std::string, std::string> snapshot(const TestTree& tree) {
  std::map<std::string, std::string> files;
  for (const std::string& name : tree.listing()) {
    if (name.rfind("7800", 0) == 0 && name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0) continue;
    if (name.empty() || name.back() == '/') {
      files[name] = "";
    } else {
      files[name] = readBytes(tree.work(name));
    }
  }
  return files;
}

std::string named(const char* entry, const char* extension) { return std::string(entry) + extension; }

class TidyRun : public testing::Test {
 protected:
  // Runs `args`, expects success, and that the same run again changes
  // nothing at all.
  RunResult runTwice(const std::vector<std::string>& args) {
    RunResult first = tree.run(args);
    EXPECT_EQ(first.exitCode, 0) << first.out;
    std::map<std::string, std::string> before = snapshot(tree);
    RunResult second = tree.run(args);
    EXPECT_EQ(second.exitCode, 0) << second.out;
    std::map<std::string, std::string> after = snapshot(tree);
    for (const auto& [name, bytes] : after) {
      auto was = before.find(name);
      EXPECT_TRUE(was != before.end() && was->second == bytes) << name << " changed\n" << second.out;
    }
    for (const auto& [name, bytes] : before) EXPECT_TRUE(after.count(name) != 0) << name << " is gone";
    return first;
  }
  void expectArchive(const std::string& relative, const std::string& member, const std::string& image) {
    ASSERT_TRUE(fileExists(tree.work(relative))) << relative;
    EXPECT_TRUE(readBytes(tree.work(relative)) == torrentZipOf(member, image)) << relative << " is not the archive";
  }
  TestTree tree;
};

// A source of every kind the program reads becomes the one TorrentZip
// archive of its image, and the source is gone.
TEST_F(TidyRun, EverySourceKindBecomesItsArchive) {
  writeFile(tree.work("plain.a78"), colorImage);
  writeFile(tree.work("packed.a78.gz"), gzipBytes(sensoImage));
  RunResult r = runTwice({"rename", "zip"});
  expectArchive("7800Ren/" + named(colorSelector, ".zip"), named(colorSelector, ".a78"), colorImage);
  expectArchive("7800Ren/" + named(senso2, ".zip"), named(senso2, ".a78"), sensoImage);
  EXPECT_FALSE(fileExists(tree.work("plain.a78")));
  EXPECT_FALSE(fileExists(tree.work("packed.a78.gz")));
  EXPECT_NE(readFile(tree.work("7800Have.txt")).find(colorSelector), std::string::npos) << r.out;

  TestTree archives;
  writeFile(archives.work("a.zip"), zipOf({{"x.a78", colorImage}}));
  writeFile(archives.work("b.rar"), storedRar({{"y.a78", sensoImage}}));
  r = archives.run({"rename", "zip"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_TRUE(readBytes(archives.work("7800Ren/" + named(colorSelector, ".zip"))) ==
              torrentZipOf(named(colorSelector, ".a78"), colorImage));
  EXPECT_TRUE(readBytes(archives.work("7800Ren/" + named(senso2, ".zip"))) ==
              torrentZipOf(named(senso2, ".a78"), sensoImage));
  // The sources wait in the trash for an undo.
  EXPECT_EQ(archives.listing(), (std::vector<std::string>{"7800Have.txt", "7800Miss.txt", "7800Ren/",
                                                          "7800Ren/" + named(colorSelector, ".zip"),
                                                          "7800Ren/" + named(senso2, ".zip"), "7800Trash/",
                                                          "7800Trash/a.zip", "7800Trash/b.rar"}))
      << r.out;
}

TEST_F(TidyRun, SevenZipArchivesToo) {
  if (!haveTool("7zz")) GTEST_SKIP() << "7zz is not installed (package 7zip): it makes the 7z archives";
  writeFile(tree.work("in/game.a78"), colorImage);
  std::string command = "cd " + shellQuoted(tree.work("in")) + " && 7zz a -bso0 -bsp0 ../game.7z . >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::system(("rm -rf " + shellQuoted(tree.work("in"))).c_str());
  runTwice({"inplace", "zip"});
  expectArchive(named(colorSelector, ".zip"), named(colorSelector, ".a78"), colorImage);
  EXPECT_FALSE(fileExists(tree.work("game.7z")));
}

// In place: the archive takes the known name beside the others; a
// TorrentZip of the right member under another name is only renamed, its
// bytes untouched; a copy of an image already placed goes to the
// duplicates folder as an archive too.
TEST_F(TidyRun, InPlaceWithDuplicatesAndReadyArchives) {
  writeFile(tree.work("one.a78"), colorImage);
  writeFile(tree.work("two.a78"), colorImage);
  std::string ready = torrentZipOf(named(senso2, ".a78"), sensoImage);
  writeFile(tree.work("ready.zip"), ready);
  // Already under its known name, but no TorrentZip: packed anew in its place.
  std::string senso3Image = makeA78Image(16512, senso3Crc);
  writeFile(tree.work(named(senso3, ".zip")), zipOf({{"x.a78", senso3Image}}));
  runTwice({"inplace", "zip"});
  expectArchive(named(senso3, ".zip"), named(senso3, ".a78"), senso3Image);
  expectArchive(named(colorSelector, ".zip"), named(colorSelector, ".a78"), colorImage);
  expectArchive("7800Dupes/" + named(colorSelector, ".zip"), named(colorSelector, ".a78"), colorImage);
  EXPECT_TRUE(readBytes(tree.work(named(senso2, ".zip"))) == ready);
  for (const char* gone : {"one.a78", "two.a78", "ready.zip"}) EXPECT_FALSE(fileExists(tree.work(gone))) << gone;
}

// Move keeps the file's own name; moveit collects into the collect folder.
TEST_F(TidyRun, MoveAndCollectKeepOwnNames) {
  writeFile(tree.work("My Game.a78"), colorImage);
  runTwice({"move", "zip"});
  expectArchive("7800Ren/My Game.zip", "My Game.a78", colorImage);

  if (underRunner()) return;  // the collect folder is drive h: on Windows
  TestTree collecting;
  makeFolder(collecting.home("temp"));
  writeFile(collecting.work("sub/Other.a78.gz"), gzipBytes(sensoImage));
  writeFile(collecting.work("odd.a78"), unknownImage);
  RunResult r = collecting.run({"moveit", "zip"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_TRUE(readBytes(collecting.home("temp/Other.zip")) == torrentZipOf("Other.a78", sensoImage)) << r.out;
  // An image the table does not know is collected as it is.
  EXPECT_TRUE(readBytes(collecting.home("temp/odd.a78")) == unknownImage);
  EXPECT_FALSE(fileExists(collecting.work("sub/Other.a78.gz")));
}

// An archive of several images: each gets its own archive, and the archive
// goes when all of it was placed; one holding anything else stays, and the
// run names what kept it.
TEST_F(TidyRun, ArchivesOfSeveralImages) {
  writeFile(tree.work("all.zip"), zipOf({{"a.a78", colorImage}, {"b.a78", sensoImage}}));
  writeFile(tree.work("mixed.rar"), storedRar({{"c.a78", colorImage}, {"odd.a78", unknownImage}, {"notes.txt", "x"}}));
  RunResult r = tree.run({"rename", "zip"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_FALSE(fileExists(tree.work("all.zip"))) << r.out;
  expectArchive("7800Ren/" + named(colorSelector, ".zip"), named(colorSelector, ".a78"), colorImage);
  expectArchive("7800Ren/" + named(senso2, ".zip"), named(senso2, ".a78"), sensoImage);
  expectArchive("7800Dupes/" + named(colorSelector, ".zip"), named(colorSelector, ".a78"), colorImage);
  EXPECT_TRUE(fileExists(tree.work("mixed.rar")));
  EXPECT_NE(r.out.find("Keeping mixed.rar, which still holds odd.a78, notes.txt\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Multiple ROMS found"), std::string::npos) << r.out;
}

// A DAT's headerless dump keeps the DAT's rom extension inside the archive.
TEST_F(TidyRun, DatRunNamesTheMemberAfterTheRom) {
  std::string dump(4096, '\x5a');
  writeFile(tree.work("dump.bin"), dump);
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08x", a78DataCrc(std::string(128, '\0') + dump));
  writeFile(tree.work("set.dat"), "<datafile><header><name>Bins</name></header><game name=\"Z\"><rom name=\"Z.bin\" "
                                  "size=\"4096\" crc=\"" + std::string(crc) + "\"/></game></datafile>\n");
  runTwice({"rename", "zip", "dat=set.dat"});
  expectArchive("7800Ren/Z.zip", "Z.bin", dump);
}

// Messages come out in the order of the files, however the packing beside
// the walk is timed: each file's own lines before the next file's.
TEST_F(TidyRun, MessagesKeepTheOrderOfTheFiles) {
  writeFile(tree.work("a.a78"), colorImage);
  writeFile(tree.work("b.zip"), "not a zip at all");
  writeFile(tree.work("c.a78"), colorImage);
  writeFile(tree.work("d.a78"), "short");
  RunResult r = tree.run({"rename", "zip", "changes"});
  std::string out = afterPreamble(r.out);
  std::size_t notZip = out.find("b.zip is not a ZIP file");
  std::size_t exists = out.find("already exists (Original: c.a78)");
  std::size_t wrongSize = out.find("Unrecognized image size in d.a78");
  ASSERT_NE(notZip, std::string::npos) << out;
  ASSERT_NE(exists, std::string::npos) << out;
  EXPECT_LT(out.find("Old: \"a\""), notZip) << out;
  EXPECT_LT(notZip, out.find("Old: \"c\"")) << out;
  EXPECT_LT(exists, wrongSize) << out;
}

// Many images in one folder: the archives are made durable and placed in
// batches, yet every image is placed, every source goes, and the messages
// keep the order of the files across the batches.
TEST_F(TidyRun, ManyImagesInOneFolder) {
  const int count = 150;
  auto name = [](int i) {
    char text[16];
    std::snprintf(text, sizeof text, "c%03d", i);
    return std::string(text);
  };
  // Two images in turn: a duplicate's numbers run out after a hundred.
  for (int i = 0; i < count; ++i) writeFile(tree.work(name(i) + ".a78"), i % 2 == 0 ? colorImage : sensoImage);
  RunResult r = runTwice({"rename", "zip"});
  std::string out = afterPreamble(r.out);
  std::size_t last = 0;
  for (int i = 2; i < count; ++i) {
    std::size_t at = out.find("(Original: " + name(i) + ".a78)");
    ASSERT_NE(at, std::string::npos) << name(i) << "\n" << out;
    EXPECT_LT(last, at) << name(i) << " out of order";
    last = at;
    EXPECT_FALSE(fileExists(tree.work(name(i) + ".a78")));
  }
  EXPECT_EQ(tree.listing("work/7800Dupes").size(), static_cast<std::size_t>(count - 2));
  expectArchive("7800Ren/" + named(colorSelector, ".zip"), named(colorSelector, ".a78"), colorImage);
  expectArchive("7800Ren/" + named(senso2, ".zip"), named(senso2, ".a78"), sensoImage);
}

// Move and moveit keep each image's own name: an archive of several gives
// each image the name of its member, never the archive's, so two games are
// two archives and neither is taken for a duplicate of the other.
TEST_F(TidyRun, MoveNamesEachImageOfAnArchiveAfterItsMember) {
  writeFile(tree.work("multi.zip"), zipOf({{"first.a78", colorImage}, {"second.a78", sensoImage}}));
  RunResult r = runTwice({"move", "zip"});
  expectArchive("7800Ren/first.zip", "first.a78", colorImage);
  expectArchive("7800Ren/second.zip", "second.a78", sensoImage);
  EXPECT_FALSE(fileExists(tree.work("multi.zip"))) << r.out;
  EXPECT_FALSE(fileExists(tree.work("7800Dupes"))) << r.out;
  EXPECT_EQ(r.out.find("already exists"), std::string::npos) << r.out;
}

// moveit zip moves: every source whose images were all placed goes, as in
// the other modes; each archive made is said once, under the name it took.
TEST_F(TidyRun, CollectRemovesTheSourcesItPlaced) {
  if (underRunner()) GTEST_SKIP() << "the collect folder is drive h: on Windows";
  makeFolder(tree.home("temp"));
  writeFile(tree.work("multi.zip"), zipOf({{"first.a78", colorImage}, {"second.a78", sensoImage}}));
  writeFile(tree.work("sub/multi.rar"), storedRar({{"third.a78", colorImage}, {"notes.txt", "x"}}));
  RunResult r = tree.run({"moveit", "zip"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_TRUE(readBytes(tree.home("temp/first.zip")) == torrentZipOf("first.a78", colorImage)) << r.out;
  EXPECT_TRUE(readBytes(tree.home("temp/second.zip")) == torrentZipOf("second.a78", sensoImage)) << r.out;
  EXPECT_TRUE(readBytes(tree.home("temp/third.zip")) == torrentZipOf("third.a78", colorImage)) << r.out;
  EXPECT_FALSE(fileExists(tree.work("multi.zip"))) << r.out;
  EXPECT_TRUE(fileExists(tree.work("sub/multi.rar"))) << r.out;  // it holds a text
  std::string out = afterPreamble(r.out);
  std::size_t lines = 0;
  for (std::size_t at = out.find("Moving ["); at != std::string::npos; at = out.find("Moving [", at + 1)) ++lines;
  EXPECT_EQ(lines, 3u) << out;
  EXPECT_NE(out.find("Moving [multi.zip] to [" + tree.home("temp/second.zip") + "]\n"), std::string::npos) << out;

  // A second tidy run finds nothing left to move; a plain one collects the
  // archive kept whole, and says nothing of the moves before.
  std::vector<std::string> before = tree.listing("home/temp");
  RunResult again = tree.run({"moveit", "zip"});
  EXPECT_EQ(again.exitCode, 0) << again.out;
  EXPECT_EQ(tree.listing("home/temp"), before) << again.out;
  EXPECT_EQ(again.out.find("Moving"), std::string::npos) << again.out;
  again = tree.run({"moveit"});
  EXPECT_EQ(again.exitCode, 0) << again.out;
  EXPECT_TRUE(fileExists(tree.home("temp/multi.rar"))) << again.out;
  EXPECT_EQ(again.out.find("changed since it was read"), std::string::npos) << again.out;
}

// Sources a tidy run keeps (an archive holding a text, or an image the
// table does not know) hold images already placed: a second run of any
// mode finds each one's very archive in place and adds no copy of it, and
// no message names the run's own staging or parking names.
TEST_F(TidyRun, KeptSourcesChangeNothingOnTheSecondRun) {
  const std::vector<std::vector<std::string>> modes = {
      {"rename", "zip"}, {"inplace", "zip"}, {"move", "zip"}, {"moveit", "zip"}};
  for (const std::vector<std::string>& args : modes) {
    if (underRunner() && args[0] == "moveit") continue;  // the collect folder is drive h: on Windows
    TestTree run;
    makeFolder(run.home("temp"));
    writeFile(run.work("mixed.zip"), zipOf({{"a.a78", colorImage}, {"notes.txt", "x"}}));
    writeFile(run.work("several.rar"), storedRar({{"b.a78", sensoImage}, {"odd.a78", unknownImage}}));
    // A member whose stored bytes fail their CRC keeps its archive.
    std::string damaged = makeZip({{"c.a78", colorImage, true}, {"bad.a78", unknownImage, false}});
    damaged[damaged.find(unknownImage.substr(4000, 64)) + 10] ^= 1;
    writeFile(run.work("damaged.zip"), damaged);
    RunResult first = run.run(args);
    EXPECT_EQ(first.exitCode, 0) << args[0] << "\n" << first.out;
    std::vector<std::string> work = run.listing(), collected = run.listing("home/temp");
    RunResult second = run.run(args);
    EXPECT_EQ(second.exitCode, 0) << args[0] << "\n" << second.out;
    auto withoutLists = [](std::vector<std::string> names) {
      std::vector<std::string> kept;
      for (const std::string& name : names) {
        if (name.rfind("7800", 0) != 0 || name.find(".txt") == std::string::npos) kept.push_back(name);
      }
      return kept;
    };
    EXPECT_EQ(withoutLists(run.listing()), withoutLists(work)) << args[0] << "\n" << second.out;
    EXPECT_EQ(run.listing("home/temp"), collected) << args[0] << "\n" << second.out;
    for (const char* kept : {"mixed.zip", "several.rar", "damaged.zip"}) {
      EXPECT_TRUE(fileExists(run.work(kept))) << args[0] << " " << kept;
    }
    for (const std::string& out : {first.out, second.out}) {
      EXPECT_EQ(out.find("{Nuvo}"), std::string::npos) << args[0] << "\n" << out;
      EXPECT_EQ(out.find("~Nuvo7800-"), std::string::npos) << args[0] << "\n" << out;
    }
    EXPECT_EQ(second.out.find("already exists"), std::string::npos) << args[0] << "\n" << second.out;
  }
}

// A plain file whose very archive an earlier run put in place is that image
// in place already: it goes, and no copy is added.
TEST_F(TidyRun, AFileWhoseArchiveStandsAlreadyGoes) {
  writeFile(tree.work("one.a78"), colorImage);
  RunResult r = tree.run({"rename", "zip"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  writeFile(tree.work("again.a78"), colorImage);
  r = tree.run({"rename", "zip"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  std::string archive = withSeparators("7800Ren\\") + named(colorSelector, ".zip");
  EXPECT_NE(r.out.find("Removing again.a78: its archive is already in place as " + archive + "\n"), std::string::npos)
      << r.out;
  EXPECT_FALSE(fileExists(tree.work("again.a78")));
  EXPECT_FALSE(fileExists(tree.work("7800Dupes"))) << r.out;
  expectArchive("7800Ren/" + named(colorSelector, ".zip"), named(colorSelector, ".a78"), colorImage);
}

}  // namespace
