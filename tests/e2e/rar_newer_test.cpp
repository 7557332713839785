// RAR5 and RAR 2.9 archives (RAR 3.x/4.x) through every mode: read through
// libarchive, a set of volumes opened with its first volume, and an archive
// that cannot be proven whole kept where it is.
#include <gtest/gtest.h>

#include "e2e_fixtures.h"
#include "support/rar5_writer.h"
#include "support/rar_archive_writer.h"

namespace {

// The files of the work folder but the lists a run writes (7800*.txt).
std::vector<std::string> workFilesOfNewerRar(const TestTree& tree) {
  std::vector<std::string> files;
  for (const std::string& name : tree.listing()) {
    bool list = name.rfind("7800", 0) == 0 && name.size() > 8 && name.compare(name.size() - 4, 4, ".txt") == 0;
    if (!list) files.push_back(name);
  }
  return files;
}

const std::string senso3InNewerRar = makeA78Image(16512, senso3Crc);

std::vector<std::uint8_t> newerRarBytes(const std::string& s) { return {s.begin(), s.end()}; }

// A member of the RAR 1.5-4.x block format as RAR 3.x writes it: version
// 29, stored (no writer of the RAR 2.9 method is at hand).
RarMemberPlan version29Member(const std::string& name, const std::string& data) {
  RarMemberPlan plan = storedMember(name, newerRarBytes(data));
  plan.version = 29;
  return plan;
}

std::string rar29Of(const std::vector<RarMemberPlan>& plans) {
  std::vector<std::uint8_t> archive = buildRarArchive(plans, false);
  return {archive.begin(), archive.end()};
}

// A single RAR5 archive, a set of two RAR5 volumes and a RAR 2.9 archive,
// each holding an image.
void writeNewerRarCollection(const TestTree& tree) {
  writeFile(tree.work("one.rar"), makeRar5({{"games/game.a78", colorImage}}));
  std::vector<std::string> volumes = makeRar5Volumes({"senso.a78", sensoImage}, 2);
  writeFile(tree.work("set.part1.rar"), volumes[0]);
  writeFile(tree.work("set.part2.rar"), volumes[1]);
  writeFile(tree.work("three.rar"), rar29Of({version29Member("s3.a78", senso3InNewerRar)}));
}

TEST(NewerRar, ListReadsASingleArchiveAndASetOnce) {
  TestTree tree;
  writeNewerRarCollection(tree);
  RunResult r = tree.run({"list"});
  EXPECT_EQ(readFile(tree.work("7800Have.txt")), " You have 3 of 130 known Atari 7800 ROMS (1.00)\n\n" +
                                                     std::string(colorSelector) + "\n" + senso2 + "\n" + senso3 +
                                                     "\n")
      << r.out;
  // The second volume is read with the first, never as an archive of its own.
  EXPECT_EQ(afterPreamble(r.out).find("part2"), std::string::npos) << r.out;
}

TEST(NewerRar, RenameNamesTheArchiveAndLeavesASetWhole) {
  TestTree tree;
  writeNewerRarCollection(tree);
  RunResult r = tree.run({"rename"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("set.part1.rar is one volume of a set ... skipping\n"), std::string::npos) << r.out;
  EXPECT_EQ(workFilesOfNewerRar(tree),
            (std::vector<std::string>{"7800Ren/", "7800Ren/" + std::string(colorSelector) + ".rar",
                                      "7800Ren/" + std::string(senso3) + ".rar", "set.part1.rar", "set.part2.rar"}))
      << r.out;
}

// A RAR 1.5-4.x archive is read member by member by the decoder that can:
// the RAR 2.0 member by the program's own, the version 29 one by libarchive.
TEST(NewerRar, AMixedArchiveIsReadMemberByMember) {
  TestTree tree;
  rar20::Script script;
  script.beginMember();
  script.block();
  script.compress(newerRarBytes(colorImage));
  RarMemberPlan old = compressedMember("old.a78", rar20::encode(script)[0]);
  writeFile(tree.work("mixed.rar"), rar29Of({old, version29Member("new.a78", senso3InNewerRar)}));
  RunResult r = tree.run({"scan"});
  // libarchive's members come first.
  EXPECT_EQ(readFile(tree.work("7800Scan.txt")), scanLine(senso3Crc, "mixed") + scanLine(colorSelectorCrc, "mixed"))
      << r.out;
}

// The image of the set is placed, but the set stays: removing its first
// volume would leave the others behind.
TEST(NewerRar, RenameZipReplacesTheArchiveAndKeepsTheSet) {
  TestTree tree;
  writeNewerRarCollection(tree);
  RunResult r = tree.run({"rename", "zip"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(workFilesOfNewerRar(tree),
            (std::vector<std::string>{"7800Ren/", "7800Ren/" + std::string(colorSelector) + ".zip",
                                      "7800Ren/" + std::string(senso2) + ".zip",
                                      "7800Ren/" + std::string(senso3) + ".zip", "set.part1.rar", "set.part2.rar"}))
      << r.out;
  EXPECT_NE(r.out.find("Keeping set.part1.rar, which was not read whole: one volume of a set\n"), std::string::npos)
      << r.out;
}

// A collect run moves an archive with its first image: a set stays whole
// where it is instead.
TEST(NewerRar, CollectLeavesASetWhereItIs) {
  if (underRunner()) GTEST_SKIP() << "the collect folder is drive h: on Windows";
  TestTree tree;
  makeFolder(tree.home("temp"));
  writeNewerRarCollection(tree);
  RunResult r = tree.run({"moveit"});
  EXPECT_NE(r.out.find("set.part1.rar is one volume of a set ... skipping\n"), std::string::npos) << r.out;
  EXPECT_TRUE(fileExists(tree.work("set.part1.rar")) && fileExists(tree.work("set.part2.rar"))) << r.out;
  EXPECT_TRUE(fileExists(tree.home("temp/one.rar"))) << r.out;
  EXPECT_FALSE(fileExists(tree.home("temp/set.part1.rar"))) << r.out;
}

// A volume in the middle is missing: the member running into it is never
// read short, nothing is placed, and every volume stays as it was.
TEST(NewerRar, ASetWithAMissingVolumeIsKept) {
  std::vector<std::string> volumes = makeRar5Volumes({"senso.a78", sensoImage}, 3);
  for (const char* mode : {"list", "rename"}) {
    SCOPED_TRACE(mode);
    TestTree tree;
    writeFile(tree.work("set.part1.rar"), volumes[0]);
    writeFile(tree.work("set.part3.rar"), volumes[2]);
    RunResult r = tree.run({mode, "zip"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(workFilesOfNewerRar(tree), (std::vector<std::string>{"Nuvo_RAR.txt", "set.part1.rar", "set.part3.rar"}))
        << r.out;
    EXPECT_EQ(readBytes(tree.work("set.part1.rar")), volumes[0]);
    EXPECT_NE(readFile(tree.work("Nuvo_RAR.txt")).find("set.part1.rar"), std::string::npos);
    EXPECT_EQ(readFile(tree.work("7800Have.txt")).find(senso2), std::string::npos) << r.out;
  }
}

// An encrypted member is refused before anything is decoded, with the
// archive and the reason named, and its archive stays as it was.
TEST(NewerRar, AnEncryptedArchiveIsRefusedAndStays) {
  TestTree tree;
  const std::string locked = makeRar5({{"game.a78", colorImage}}, true);
  writeFile(tree.work("locked.rar"), locked);
  RunResult r = tree.run({"rename", "zip"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(readBytes(tree.work("locked.rar")), locked);
  EXPECT_FALSE(fileExists(tree.work("7800Ren"))) << r.out;
  EXPECT_EQ(readFile(tree.work("Nuvo_RAR.txt")), "game.a78: member is encrypted in locked.rar\n");
  EXPECT_NE(r.out.find("Error reading locked.rar ... skipping\n"), std::string::npos) << r.out;
}

// Compressed archives from the shared fixtures (no RAR writer here makes
// them): a RAR5 one, and a RAR 2.9 one whose member needs the RAR VM's
// filters, identified through a DAT of their members.
std::string newerRarFixture(const std::string& name) {
  return std::string(NUVO_SOURCE_DIR) + "/../shared/fixtures/rar-newer/" + name;
}

const char* const fixtureDat =
    "clrmamepro (\n\tname \"Newer RAR\"\n\tversion \"1\"\n)\n"
    "game (\n\tname \"Five\"\n\trom ( name \"test.bin\" size 1200 crc 7cca70cd )\n)\n"
    "game (\n\tname \"Filtered\"\n\trom ( name \"bsdcat.exe\" size 204288 crc 4db10349 )\n)\n";

TEST(NewerRar, CompressedArchivesThroughADat) {
  if (!fileExists(newerRarFixture("SOURCES.md"))) GTEST_SKIP() << "shared/fixtures/rar-newer is not beside the project";
  TestTree tree;
  writeFile(tree.bin("NuvoInfo.cfg"), "[A7800]\nEXT=.bin.exe\n");
  writeFile(tree.work("five.rar"), readBytes(newerRarFixture("libarchive_rar5_compressed.rar")));
  writeFile(tree.work("filtered.rar"), readBytes(newerRarFixture("libarchive_rar_filter.rar")));
  writeFile(tree.work("set.dat"), fixtureDat);
  RunResult r = tree.run({"scan", "dat=set.dat"});
  EXPECT_EQ(readFile(tree.work("7800Scan.txt")), scanLine(0x4db10349, "filtered") + scanLine(0x7cca70cd, "five"))
      << r.out;
  r = tree.run({"rename", "zip", "dat=set.dat"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  // Named after the DAT's roms; the archives, read whole, are gone.
  EXPECT_EQ(workFilesOfNewerRar(tree),
            (std::vector<std::string>{"7800Ren/", "7800Ren/bsdcat.zip", "7800Ren/test.zip", "set.dat"}))
      << r.out;
}

}  // namespace
