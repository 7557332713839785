// Images inside ZIP and RAR archives: identified under the archive's name,
// and an archive holding one image renamed as a whole.
#include <gtest/gtest.h>

#include "e2e_fixtures.h"
#include "support/rar_archive_writer.h"
#include "support/zip_writer.h"

namespace {

using Names = std::vector<std::string>;

// Copies each char of the string into one byte, so test data written as text can feed the RAR
// builders.
std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// Each member gets a script of its own, with one member begun, one block and its data compressed;
// only the first result of encode is taken as that member's packed data.
std::string compressedRar(const std::vector<std::pair<std::string, std::string>>& members) {
  std::vector<RarMemberPlan> plans;
  for (const auto& [name, data] : members) {
    rar20::Script script;
    script.beginMember();
    script.block();
    script.compress(bytesOf(data));
    plans.push_back(compressedMember(name, rar20::encode(script)[0]));
  }
  std::vector<std::uint8_t> archive = buildRarArchive(plans, false);
  return {archive.begin(), archive.end()};
}

// Members kept uncompressed, for archives whose bytes a test cuts, or that must hold no image.
std::string storedRar(const std::vector<std::pair<std::string, std::string>>& members) {
  std::vector<RarMemberPlan> plans;
  for (const auto& [name, data] : members) plans.push_back(storedMember(name, bytesOf(data)));
  std::vector<std::uint8_t> archive = buildRarArchive(plans, false);
  return {archive.begin(), archive.end()};
}

// A 16512-byte image with the senso3 checksum, shared by the ZIP and RAR archives below.
const std::string senso3Image = makeA78Image(16512, senso3Crc);

TEST(Archives, ScanIdentifiesEveryImageUnderTheArchiveName) {
  TestTree tree;
  // The directory entry adds no line, and "b.A78" is taken as an image despite its upper-case
  // extension, as the expected scan list shows; text.zip adds nothing.
  writeFile(tree.work("three.zip"), makeZip({{"dir/", "", false}, {"a.a78", colorImage, true},
                                              {"b.A78", sensoImage, false}, {"c.a78", senso3Image, true, true}}));
  writeFile(tree.work("two.rar"), compressedRar({{"x.a78", colorImage}, {"y.a78", sensoImage}}));
  writeFile(tree.work("text.zip"), makeZip({{"readme.txt", "hello", true}}));
  RunResult r = tree.run({"scan"});
  // A scan run prints only the Scanning line here: an archive without an image draws no message.
  EXPECT_EQ(afterPreamble(r.out), withSeparators("Scanning .\\*.a78\n"));
  // One line per image in member order, each under the archive's name without its extension;
  // three.zip comes before two.rar in byte order.
  EXPECT_EQ(readFile(tree.work("7800Scan.txt")),
            scanLine(colorSelectorCrc, "three") + scanLine(senso2Crc, "three") + scanLine(senso3Crc, "three") +
                scanLine(colorSelectorCrc, "two") + scanLine(senso2Crc, "two"));
}

TEST(Archives, RenameGivesSingleImageArchivesTheirNamesAndLeavesOthers) {
  TestTree tree;
  // GAME.ZIP sorts before copy.zip in byte order, so it takes the name in 7800Ren and copy.zip is
  // the one found to exist already and moved to 7800Dupes.
  writeFile(tree.work("GAME.ZIP"), makeZip({{"game.a78", colorImage, true}}));
  writeFile(tree.work("copy.zip"), makeZip({{"game.a78", colorImage, false}}));
  writeFile(tree.work("multi.zip"), makeZip({{"a.a78", colorImage, true}, {"b.a78", sensoImage, true}}));
  writeFile(tree.work("distro.zip"), makeZip({{"emu.EXE", "MZ program", true}, {"a.a78", sensoImage, true}}));
  // An archive holding only a program member draws no message in the expected output, yet stays
  // where it is.
  writeFile(tree.work("emuonly.zip"), makeZip({{"emu.exe", "MZ program", true}}));
  writeFile(tree.work("text.zip"), makeZip({{"readme.txt", "hello", true}}));
  // The empty first member makes the archive "Unrecognized image size" as a whole, so the known
  // image after it is neither counted nor renamed.
  writeFile(tree.work("zero.zip"), makeZip({{"first.a78", "", false}, {"real.a78", sensoImage, true}}));
  writeFile(tree.work("single.rar"), compressedRar({{"s3.a78", senso3Image}}));
  writeFile(tree.work("stored.rar"), storedRar({{"notes.txt", "text"}}));
  // Text with a ZIP extension: three console lines, and one line in Nuvo_ZIP.txt naming the step
  // that failed.
  writeFile(tree.work("broken.zip"), "PK not really");
  RunResult r = tree.run({"rename"});
  std::string colorZip = std::string(colorSelector) + ".zip";
  EXPECT_EQ(afterPreamble(r.out),
            withSeparators("Scanning .\\*.a78\n"
                           "Error in zipfile broken.zip\nThe zipfile seems to be corrupt, please check it\n"
                           "broken.zip is not a ZIP file\n"
                           "File 7800Ren\\") +
                colorZip + " already exists (Original: copy.zip)\n"  // GAME.ZIP sorts first
            "Please don't rename emulator distros ... skipping distro.zip\n"
            "Multiple ROMS found in distro.zip ... skipping\n"
            "Multiple ROMS found in multi.zip ... skipping\n"
            "NO Atari 7800 ROMS found in stored.rar\n"
            "NO Atari 7800 ROMS found in text.zip\n"
            "Unrecognized image size in zero.zip\n"
            "You are missing 128 of 130 known Atari 7800 ROMS (1.00)\n\n"
            "You have 2 of 130 known Atari 7800 ROMS (1.00)\n\n"
            "Multiple copies of the following were found (this session):\n" +
                colorSelector + " [2 copies]\n" + "1 duplicates in total were found (previous + this session)\n");
  // Every archive skipped for any reason stays in the work folder; only GAME.ZIP, copy.zip and
  // single.rar leave it.
  Names expected = {"7800Dupes/", "7800Dupes/Color Selector Demo (2003) (PD).zip", "7800DupesG.txt",
                    "7800DupesL.txt", "7800Have.txt", "7800Miss.txt", "7800Ren/", "7800Ren/" + colorZip,
                    "7800Ren/" + std::string(senso3) + ".rar", "Nuvo_ZIP.txt", "broken.zip", "distro.zip",
                    "emuonly.zip", "multi.zip", "stored.rar", "text.zip", "zero.zip"};
  EXPECT_EQ(tree.listing(), expected);
  EXPECT_EQ(readFile(tree.work("Nuvo_ZIP.txt")), "Error in zipfile broken.zip: Reading ECD\n");
}

TEST(Archives, DuplicateOfAnUpperCaseZipKeepsItsExtension) {
  TestTree tree;
  // a.zip sorts before b.ZIP, so a.zip takes the name and b.ZIP goes to 7800Dupes, its upper-case
  // extension kept.
  writeFile(tree.work("a.zip"), makeZip({{"game.a78", colorImage, true}}));
  writeFile(tree.work("b.ZIP"), makeZip({{"game.a78", colorImage, true}}));
  tree.run({"rename"});
  EXPECT_TRUE(fileExists(tree.work("7800Ren/" + std::string(colorSelector) + ".zip")));
  EXPECT_TRUE(fileExists(tree.work("7800Dupes/" + std::string(colorSelector) + ".ZIP")));
}

TEST(Archives, QuietKeepsZipNoImageMessageInTheLogButNotRars) {
  TestTree tree;
  writeFile(tree.work("text.zip"), makeZip({{"readme.txt", "hello", true}}));
  writeFile(tree.work("text.rar"), storedRar({{"readme.txt", "hello"}}));
  // With quiet nothing reaches the console; logmsgs sends the messages to 7800Msgs.txt, which
  // holds the ZIP message but nothing naming the RAR.
  RunResult r = tree.run({"rename", "quiet", "logmsgs"});
  EXPECT_EQ(r.out, "");
  std::string log = readFile(tree.work("7800Msgs.txt"));
  EXPECT_NE(log.find("NO Atari 7800 ROMS found in text.zip\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("text.rar"), std::string::npos) << log;
}

TEST(Archives, ListCountsImagesInArchives) {
  TestTree tree;
  writeFile(tree.work("a.zip"), makeZip({{"game.a78", colorImage, true}}));
  // The RAR member's name carries a backslash folder part; it is still counted by its image
  // extension.
  writeFile(tree.work("b.rar"), storedRar({{"GAMES\\s2.a78", sensoImage}}));
  tree.run({"list"});
  EXPECT_EQ(readFile(tree.work("7800Have.txt")), " You have 2 of 130 known Atari 7800 ROMS (1.00)\n\n" +
                                                     std::string(colorSelector) + "\n" + senso2 + "\n");
  // A list run moves nothing: the archive stays under its own name.
  EXPECT_TRUE(fileExists(tree.work("a.zip")));
}

// A collect run moves an archive with its first image; the images after it
// in the same archive are then no longer under the name they were read
// from, and are skipped.
TEST(Archives, CollectMovesARarWithItsFirstImageAndSkipsTheOthers) {
  if (underRunner()) GTEST_SKIP() << "the collect folder is drive h: on Windows";
  TestTree tree;
  // The collect folder the moveit run sends archives to, as the expected Moving line shows.
  makeFolder(tree.home("temp"));
  writeFile(tree.work("two.rar"), compressedRar({{"x.a78", colorImage}, {"y.a78", sensoImage}}));
  RunResult r = tree.run({"moveit"});
  EXPECT_TRUE(fileExists(tree.home("temp/two.rar")));
  // The archive moves with x.a78, so y.a78 can no longer be read from two.rar and draws the error
  // line.
  EXPECT_EQ(afterPreamble(r.out), withSeparators("Scanning .\\*.a78\n") + "Moving [two.rar] to [" +
                                      tree.home("temp/two.rar") + "]\nError reading two.rar ... skipping\n");
}

TEST(Archives, OversizedAndDamagedMembersAreReportedNotRead) {
  TestTree tree;
  // A single member, so the last central directory header found below is that member's.
  std::string zip = makeZip({{"big.a78", colorImage, false}});
  // Claim a 4 GB member in the central directory (offset 24 of its header).
  std::size_t central = zip.rfind(std::string("PK\x01\x02", 4));
  // Offset 24 of a ZIP central directory header is the uncompressed size; all four bytes at 0xFF
  // claim 4294967295 bytes, which is reported rather than read.
  zip.replace(central + 24, 4, std::string("\xff\xff\xff\xff", 4));
  writeFile(tree.work("big.zip"), zip);
  std::string rar = storedRar({{"cut.a78", sensoImage}});
  // Dropping the last 20000 bytes leaves the stored member's data running past the end of the
  // file, giving the two lines in Nuvo_RAR.txt.
  writeFile(tree.work("cut.rar"), rar.substr(0, rar.size() - 20000));
  RunResult r = tree.run({"scan"});
  std::string out = afterPreamble(r.out);
  EXPECT_NE(out.find("Unrecognized image size in big.zip\n"), std::string::npos) << out;
  EXPECT_NE(out.find("unrar: error unpacking cut.rar\n"), std::string::npos) << out;
  // The cut also leaves the listing short of the archive's end.
  EXPECT_EQ(readFile(tree.work("Nuvo_RAR.txt")),
            "unrar: error unpacking cut.rar\nMember data past the end of the archive in cut.rar\n");
}

}  // namespace

namespace {

// Real archives of other makers, read from the shared fixtures folder.
std::string realRarFixture(const std::string& name) {
  // Found relative to the source folder, so the test needs the shared fixtures checked out beside
  // the project.
  return std::string(NUVO_SOURCE_DIR) + "/../shared/fixtures/rar/" + name;
}

TEST(Archives, RealRarArchivesWithEveryMemberTakenAsAnImage) {
  // SOURCES.md stands for the whole fixtures folder: without it the test is skipped, not failed.
  if (!fileExists(realRarFixture("SOURCES.md"))) GTEST_SKIP() << "shared/fixtures/rar is not beside the project";
  TestTree tree;
  writeFile(tree.bin("NuvoInfo.cfg"), "[A7800]\nEXT=\n");  // a lone "." takes every member
  // Three archives of different RAR versions, copied into the work folder as they are.
  for (const char* name : {"rarfile_rar3-solid.rar", "zxtune_mm.rar", "sharpcompress_Rar15.rar"}) {
    writeFile(tree.work(name), readBytes(realRarFixture(name)));
  }
  RunResult r = tree.run({"scan"});
  std::string out = afterPreamble(r.out);
  // Version 29 members are read through libarchive (the first is read and
  // judged as an image), but for the solid members after the first, which
  // it cannot reach.
  EXPECT_NE(out.find("Unrecognized image size in rarfile_rar3-solid.rar\n"
                     "Error reading rarfile_rar3-solid.rar ... skipping\n"
                     "stest2.txt: member of a solid RAR 2.9 archive after its first: libarchive cannot reach it in "
                     "rarfile_rar3-solid.rar\n"),
            std::string::npos)
      << out;
  // Version 15 members are compressed with an older method: refused too.
  EXPECT_NE(out.find("Cannot process RAR3 format for EXE\\TEST.EXE\n"), std::string::npos) << out;
  // A version 20 audio member decodes and is then judged as an image.
  EXPECT_NE(out.find("NOT in Atari 7800 Format --> zxtune_mm.rar\n"), std::string::npos) << out;
  // The version 20 member unpacks without error; only the image check refuses it.
  EXPECT_EQ(out.find("unrar: error unpacking zxtune_mm.rar"), std::string::npos) << out;
}

}  // namespace
