// DAT runs as safe and as right as runs with the built-in table: names a
// DAT can make unusable, rom names, images that are several entries,
// ownership that stays with its table, and DAT files that are not what
// they seem.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstdio>

#include "e2e_fixtures.h"
#include "support/dat_writer.h"
#include "support/zip_writer.h"

namespace {

const std::string otherImage = makeUnknownA78Image(16512, 11);

// One game per rom; a rom's name given, or the game's with ".a78".
struct Rom {
  std::string game;
  std::string name;
  std::uint64_t size;
  std::uint32_t crc;
};

DatFile datOf(const std::string& header, const std::vector<Rom>& roms) {
  DatFile dat;
  dat.name = header;
  for (const Rom& rom : roms) {
    dat.games.push_back(rom.game);
    dat.entries.push_back(DatEntry{rom.size, rom.crc, static_cast<std::uint32_t>(dat.games.size() - 1)});
    dat.romNames.push_back(rom.name.empty() ? rom.game + ".a78" : rom.name);
  }
  return dat;
}

// A rom of an image's data behind its header (a headerless DAT's form).
Rom dataRom(const std::string& game, const std::string& image, const std::string& name = "") {
  return Rom{game, name, image.size() - 128, crcOf(image, 128)};
}

// Names a DAT can make unusable once the name options have shaped them:
// the file stays where it is with a message, and counts as owned.
TEST(DatNames, UnusableTargetsLeaveTheFileWithAMessage) {
  const struct {
    std::vector<std::string> words;
    std::string game;
    std::string why;
  } cases[] = {
      {{"nosep", "forcexbox"}, "N U L", "a device name on Windows"},
      {{"nosep"}, "C O N.x", "a device name on Windows"},
      {{}, "~Nuvo7800-copy-12", "a name the program uses itself"},
      {{}, "{Nuvo}Parked", "a name the program uses itself"},
      {{}, std::string(252, 'L'), "too long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.game);
    TestTree tree;
    writeFile(tree.work("a.a78"), colorImage);
    writeFile(tree.work("set.dat"), xmlDatText(datOf("Names", {dataRom(c.game, colorImage)})));
    std::vector<std::string> words = {"rename", "dat=set.dat"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    RunResult r = tree.run(words);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("Cannot rename a.a78: the new name is " + c.why + " ... skipping\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("You have 1 of 1 known"), std::string::npos) << r.out;
    EXPECT_TRUE(fileExists(tree.work("a.a78")));
  }
}

// A separator, a byte below 32 or a character Windows forbids would put the
// new names' blanks in its place: such a word is unknown.
TEST(DatNames, SeparatorsThatNoNameMayHoldAreUnknownWords) {
  TestTree tree;
  for (const char* word : {"sep/", "sep\\", "sep:", "sep*", "sep?", "sep\"", "sep|", "sep<", "sep>", "sep\t"}) {
    RunResult r = tree.run({"rename", word});
    EXPECT_EQ(r.exitCode, 2) << word;
    EXPECT_NE(r.out.find("Option '" + std::string(word) + "' is unknown"), std::string::npos) << word;
  }
  EXPECT_EQ(tree.run({"rename", "sep_"}).exitCode, 0);
}

// Prototypes of one game are different images with different rom names:
// each is known by its rom's name, none goes to the duplicates folder.
TEST(DatNames, RomNamesNameTheFilesAndTheLists) {
  TestTree tree;
  writeFile(tree.work("a.a78"), colorImage);
  writeFile(tree.work("b.a78"), otherImage);
  std::string third = makeUnknownA78Image(16512, 12);
  DatFile dat = datOf("Protos", {dataRom("Game (USA)", colorImage, "Game (USA) (Proto 1).a78"),
                                 dataRom("Game (USA)", otherImage, "Game (USA) (Proto 2).bin"),
                                 dataRom("Game (USA)", third, "Game: (Proto 3)")});
  writeFile(tree.work("set.dat"), xmlDatText(dat));
  RunResult r = tree.run({"rename", "dat=set.dat"});
  EXPECT_EQ(tree.listing(), (std::vector<std::string>{"7800Have.txt", "7800Miss.txt", "7800Ren/",
                                                      "7800Ren/Game (USA) (Proto 1).a78",
                                                      "7800Ren/Game (USA) (Proto 2).a78", "set.dat"}))
      << r.out;
  EXPECT_EQ(readFile(tree.work("7800Miss.txt")),
            " You are missing 1 of 3 known Atari 7800 ROMS (1.00)\n\nGame_ (Proto 3)\n");
}

// A mixed DAT lists a headered image twice: its whole file and its data.
// The image is both entries, and takes its name from its own form.
TEST(DatEntries, AHeaderedImageIsItsWholeFileAndItsData) {
  TestTree tree;
  writeFile(tree.work("x.a78"), colorImage);
  Rom whole{"1942 (Small) (World)", "1942 (Small) (World).a78", colorImage.size(), crcOf(colorImage)};
  Rom data = dataRom("1942 (Small) (World) [headerless]", colorImage, "1942 (Small) (World) [headerless].bin");
  writeFile(tree.work("set.dat"), xmlDatText(datOf("Mixed", {data, whole})));
  RunResult r = tree.run({"rename", "dat=set.dat"});
  EXPECT_NE(r.out.find("You have 2 of 2 known"), std::string::npos) << r.out;
  EXPECT_TRUE(fileExists(tree.work("7800Ren/1942 (Small) (World).a78"))) << r.out;
  EXPECT_EQ(readFile(tree.work("7800Miss.txt")), " You are missing 0 of 2 known Atari 7800 ROMS (1.00)\n\n");
}

// The extensions of the DAT's roms are admitted without a configuration
// line; "EXT=" still rules when it is given.
TEST(DatEntries, TheDatsExtensionsAreAdmittedUnlessConfigured) {
  std::string dump = colorImage.substr(128);
  std::string dat = xmlDatText(datOf("Bins", {Rom{"Dump", "Dump.bin", dump.size(), crcOf(dump)}}));
  for (bool configured : {false, true}) {
    TestTree tree;
    writeFile(tree.work("dump.bin"), dump);
    writeFile(tree.work("set.dat"), dat);
    if (configured) writeFile(tree.bin("NuvoInfo.cfg"), "[A7800]\nEXT=.a78\n");
    RunResult r = tree.run({"list", "dat=set.dat"});
    std::string scanning = "Scanning " + withSeparators(configured ? ".\\*.a78\n" : ".\\*.a78.bin\n");
    EXPECT_NE(r.out.find(scanning), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(configured ? "You are missing 1 of 1 known" : "You have 1 of 1 known"), std::string::npos)
        << r.out;
  }
}

// Ownership never passes between tables through a Have list: a DAT run
// without its database owns nothing of another table's list, and the
// built-in table ignores a list a DAT run wrote.
TEST(DatOwnership, AHaveListBelongsToTheTableThatWroteIt) {
  TestTree tree;
  writeFile(tree.work("x.a78"), colorImage);
  writeFile(tree.root() + "/one.dat", xmlDatText(datOf("Set One", {dataRom("Same Game", colorImage)})));
  writeFile(tree.root() + "/two.dat", xmlDatText(datOf("Set Two", {dataRom("Same Game", otherImage)})));
  EXPECT_EQ(tree.run({"list", "dat=../one.dat"}).exitCode, 0);
  std::remove(tree.work("x.a78").c_str());
  RunResult r = tree.run({"list", "dat=../two.dat"});
  EXPECT_NE(r.out.find("7800Have.txt lists another table's images: not read\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("You are missing 1 of 1 known"), std::string::npos) << r.out;
  EXPECT_FALSE(fileExists(tree.stateFile("Set Two.db")));
  r = tree.run({"list", "NODB"});
  EXPECT_NE(r.out.find("7800Have.txt lists another table's images: not read\n"), std::string::npos) << r.out;
  // Its own list is read back: Set One without its database still owns it.
  std::remove(tree.stateFile("Set One.db").c_str());
  writeFile(tree.work("7800Have.txt"), " You have 1 of 1 known Atari 7800 ROMS (1.00)\n DAT: Set One\n\nSame Game\n");
  r = tree.run({"list", "dat=../one.dat"});
  EXPECT_NE(r.out.find("You have 1 of 1 known"), std::string::npos) << r.out;
}

// DATs that share a header name share a database: what one cannot judge
// it carries over, so each finds its own ownership again. Names that had to
// be made safe never share a file.
TEST(DatOwnership, SharedDatabasesKeepWhatTheyCannotJudge) {
  TestTree tree;
  writeFile(tree.work("a.a78"), colorImage);
  writeFile(tree.work("b.a78"), otherImage);
  writeFile(tree.root() + "/a.dat", xmlDatText(datOf("Atari - 7800", {dataRom("A", colorImage)})));
  writeFile(tree.root() + "/b.dat", xmlDatText(datOf("Atari - 7800", {dataRom("B", otherImage)})));
  EXPECT_EQ(tree.run({"list", "dat=../a.dat"}).exitCode, 0);
  EXPECT_EQ(tree.run({"list", "dat=../b.dat"}).exitCode, 0);
  std::remove(tree.work("a.a78").c_str());
  std::remove(tree.work("b.a78").c_str());
  for (const char* dat : {"dat=../a.dat", "dat=../b.dat"}) {
    RunResult r = tree.run({"list", dat});
    EXPECT_NE(r.out.find("You have 1 of 1 known"), std::string::npos) << dat << "\n" << r.out;
  }
  writeFile(tree.root() + "/dots.dat", xmlDatText(datOf("..", {dataRom("A", colorImage)})));
  writeFile(tree.root() + "/more.dat", xmlDatText(datOf("...", {dataRom("A", colorImage)})));
  writeFile(tree.work("a.a78"), colorImage);
  tree.run({"list", "dat=../dots.dat"});
  tree.run({"list", "dat=../more.dat"});
  std::vector<std::string> databases;
  for (const std::string& name : tree.listing(underRunner() ? "bin" : "home/.local/share/nuvo7800")) {
    if (name.size() > 3 && name.compare(name.size() - 3, 3, ".db") == 0) databases.push_back(name);
  }
  EXPECT_EQ(databases.size(), 3u) << testing::PrintToString(databases);
}

// A stored ZIP member whose method fields say Deflate64.
std::string deflate64Zip(const std::string& name, const std::string& data) {
  std::string zip = makeZip({{name, data}});
  zip[8] = 9;  // the local header's method
  std::size_t central = zip.find("PK\x01\x02");
  zip[central + 10] = 9;
  return zip;
}

// A deflated member whose directory claims 500 MB: far more than its few
// packed bytes can ever give.
std::string claimingZip(const std::string& name, const std::string& data) {
  std::string zip = makeZip({{name, data, true}});
  std::size_t central = zip.find("PK\x01\x02");
  const char claimed[4] = {'\x00', '\x65', '\xcd', '\x1d'};  // 500,000,000, little-endian
  zip.replace(central + 24, 4, claimed, 4);
  zip.replace(22, 4, claimed, 4);
  return zip;
}

// DATs that are not what they seem stop the run before anything is
// touched, with the reason.
TEST(DatFiles, WhatIsNotADatSaysWhyAndTouchesNothing) {
  TestTree tree;
  writeFile(tree.work("a.a78"), colorImage);
  writeFile(tree.root() + "/md5only.dat",
            "<datafile><game name=\"g\"><rom name=\"r.a78\" md5=\"00\"/></game></datafile>\n");
  writeFile(tree.root() + "/lzma.zip", deflate64Zip("set.dat", xmlDatText(datOf("Z", {dataRom("A", colorImage)}))));
  writeFile(tree.root() + "/bomb.zip", claimingZip("set.dat", xmlDatText(datOf("Z", {dataRom("A", colorImage)}))));
  makeFolder(tree.root() + "/folder.dat");
  // Sparse: a large file costs no disk, and must cost no reading either.
  writeFile(tree.root() + "/huge.dat", "");
  ASSERT_EQ(truncate((tree.root() + "/huge.dat").c_str(), 600L << 20), 0);
  std::vector<std::pair<std::string, std::string>> cases = {
      {"md5only.dat", "it lists no rom with a size and a CRC-32"},
      {"lzma.zip", "unsupported compression"},
      {"bomb.zip", "damaged ZIP archive"},
      {"folder.dat", "it is a folder"},
      {"huge.dat", "file too large"},
  };
  if (!underRunner()) {
    ASSERT_EQ(mkfifo((tree.root() + "/fifo.dat").c_str(), 0600), 0);
    cases.push_back({"fifo.dat", "it is not a regular file"});
  }
  for (const auto& [name, why] : cases) {
    RunResult r = tree.run({"rename", "dat=../" + name});
    EXPECT_EQ(r.exitCode, 1) << name;
    EXPECT_NE(r.out.find("Cannot read DAT file ../" + name + ": " + why + "\n"), std::string::npos)
        << name << "\n" << r.out;
    EXPECT_EQ(tree.listing(), std::vector<std::string>{"a.a78"}) << name;
  }
}

// Memory that runs out while a large DAT is read ends the run with a
// message and status 1, never silently. (The address-space limit stops
// wine and the sanitizers' runtime before the program, so not there.)
TEST(DatFiles, RunningOutOfMemoryIsSaid) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a sanitizer build cannot run under an address-space limit";
#endif
  if (underRunner()) GTEST_SKIP() << "wine cannot start under an address-space limit";
  TestTree tree;
  DatFile dat;
  for (std::uint32_t i = 0; i < 300000; ++i) {
    dat.games.push_back("Generated Game Number " + std::to_string(i) + " (World) (Rev 1)");
    dat.entries.push_back(DatEntry{4096 + i, i, i});
  }
  writeFile(tree.work("big.dat"), xmlDatText(dat));
  RunSetup limited;
  limited.beforeStart = "ulimit -v 60000";
  RunResult r = tree.run({"list", "dat=big.dat"}, limited);
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  std::string said = r.out + r.err;
  EXPECT_TRUE(said.find("Out of memory: the run stops here\n") != std::string::npos ||
              said.find("Cannot read DAT file big.dat: out of memory\n") != std::string::npos)
      << said;
}

// A zipped DAT claiming far more than its packed bytes can give is judged
// damaged before any memory is taken for the claim: even with little
// memory, the reason is the damage.
TEST(DatFiles, AnImplausibleClaimIsDamageNotMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a sanitizer build cannot run under an address-space limit";
#endif
  if (underRunner()) GTEST_SKIP() << "wine cannot start under an address-space limit";
  TestTree tree;
  writeFile(tree.work("bomb.zip"), claimingZip("set.dat", xmlDatText(datOf("Z", {dataRom("A", colorImage)}))));
  RunSetup limited;
  limited.beforeStart = "ulimit -v 200000";
  RunResult r = tree.run({"list", "dat=bomb.zip"}, limited);
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("Cannot read DAT file bomb.zip: damaged ZIP archive\n"), std::string::npos) << r.out << r.err;
}

// A DAT lets small files through as entries, but parts of a split image
// are joined only from the smallest image size on.
TEST(DatFiles, SmallFilesAreNeverJoinedAsParts) {
  TestTree tree;
  writeFile(tree.bin("NuvoInfo.cfg"), "[A7800]\nEXT=.1.2\n");
  writeFile(tree.work("x.1"), std::string(100, 'a'));
  writeFile(tree.work("x.2"), std::string(100, 'b'));
  std::string part(100, 'a');
  writeFile(tree.work("set.dat"), xmlDatText(datOf("Parts", {Rom{"Part", "Part.1", 100, crcOf(part)}})));
  RunResult r = tree.run({"list", "dat=set.dat"});
  EXPECT_EQ(r.out.find("Multipart"), std::string::npos) << r.out;
  EXPECT_FALSE(fileExists(tree.work("x.smd")));
  EXPECT_NE(r.out.find("You have 1 of 1 known"), std::string::npos) << r.out;
}

// Names from a DAT never put a control character into a text output.
TEST(DatTexts, ControlCharactersNeverReachTheOutputs) {
  TestTree tree;
  writeFile(tree.work("a.a78"), colorImage);
  DatFile dat = datOf("Evil", {dataRom("Evil\nLine\x1b[31m (1990)", colorImage)});
  writeFile(tree.work("set.dat"), xmlDatText(dat));
  for (const char* mode : {"mess-crcs", "list", "audit4"}) {
    RunResult r = tree.run({mode, "dat=set.dat", "changes"});
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << mode;
    EXPECT_EQ(r.out.find("Evil\nLine"), std::string::npos) << mode;
  }
  for (const char* file : {"7800Have.txt", "7800Log.txt"}) {
    std::string text = readFile(tree.work(file));
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << file;
    EXPECT_EQ(text.find("Evil\nLine"), std::string::npos) << file;
  }
}

}  // namespace
