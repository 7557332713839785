// The fixdat read back by the program's own DAT reader: exactly the missing
// entries, with their games, rom names, sizes and CRCs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/dat_contents.h"
#include "dat/dat_reader.h"
#include "romdb/builtin_table.h"
#include "romdb/fix_dat.h"
#include "support/shell_tools.h"
#include "support/temp_folder.h"

namespace {

DatFile sampleDat() {
  DatFile dat;
  // The header holds XML special characters, so reading it back shows whether they survive the
  // round trip.
  dat.name = "Sample & <Set>";
  const struct {
    const char* game;
    const char* rom;
    std::uint64_t size;
    std::uint32_t crc;
  } roms[] = {
      {"Alpha (USA)", "Alpha (USA).a78", 16512, 0x11111111},   {"Alpha (USA)", "Alpha (USA) [b].a78", 16512, 0x22},
      {"Beta \"Quoted\"", "Beta.bin", 32768, 0x33333333},     {"Gamma\x1b[31m", "Gamma.a78", 128, 0x44444444},
  };
  for (const auto& rom : roms) {
    // A new game starts only when the name differs from the last one pushed, so the entries get
    // the games 0, 0, 1 and 2.
    if (dat.games.empty() || dat.games[dat.games.size() - 1] != rom.game) dat.games.push_back(rom.game);
    dat.entries.push_back(DatEntry{rom.size, rom.crc, static_cast<std::uint32_t>(dat.games.size() - 1)});
    dat.romNames.push_back(rom.rom);
  }
  return dat;
}

TEST(FixDat, ReadsBackAsExactlyTheMissingEntries) {
  // The entries are 0 Alpha, 1 Alpha [b], 2 Beta and 3 Gamma.
  DatTable table(datContentsFrom(sampleDat(), "sample.dat"));
  table.markOwned(0);  // Alpha's first rom is owned
  // With entry 0 owned and entry 3 kept out, entries 1 and 2 are the missing ones, in that order.
  std::string text = fixDatText(table, [](int entry) { return entry == 3; });  // Gamma kept out
  DatFile back;
  DatError error;
  // On failure, the reader's message and the whole text are printed.
  ASSERT_TRUE(readDat(reinterpret_cast<const unsigned char*>(text.data()), text.size(), &back, &error))
      << error.message << "\n" << text;
  // The header name gains " (missing)", and its & and < read back as written.
  EXPECT_EQ(back.name, "Sample & <Set> (missing)");
  ASSERT_EQ(back.entries.size(), 2u);
  EXPECT_EQ(back.games[back.entries[0].game], "Alpha (USA)");
  // romNames is indexed by entry, so index 0 is the first missing rom.
  EXPECT_EQ(back.romNames[0], "Alpha (USA) [b].a78");
  EXPECT_EQ(back.entries[0].crc, 0x22u);
  EXPECT_EQ(back.entries[0].size, 16512u);
  EXPECT_EQ(back.games[back.entries[1].game], "Beta \"Quoted\"");
  EXPECT_EQ(back.romNames[1], "Beta.bin");
  EXPECT_EQ(back.entries[1].size, 32768u);
}

// The elements and attributes the Logiqx DTD asks for, checked by xmllint
// with the DTD's own rules for what the file uses.
TEST(FixDat, IsAValidLogiqxDatafile) {
  // The test is skipped, not failed, when xmllint is absent.
  if (!haveTool("xmllint")) GTEST_SKIP() << "xmllint is not installed (package libxml2-utils)";
  DatTable table(datContentsFrom(sampleDat(), "sample.dat"));
  // No entry is owned or kept out here.
  std::string text = fixDatText(table, [](int) { return false; });
  TempFolder folder("nuvo-fixdat-");
  std::string dat = folder / "miss.dat", dtd = folder / "datafile.dtd";
  FILE* file = std::fopen(dat.c_str(), "wb");
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
  file = std::fopen(dtd.c_str(), "wb");
  // A reduced DTD is written beside the file, holding only the elements and attributes listed in
  // it.
  std::fputs("<!ELEMENT datafile (header?, game*)>\n"
             "<!ATTLIST datafile build CDATA #IMPLIED debug (yes|no) \"no\">\n"
             "<!ELEMENT header (name, description, category?, version, date?, author, email?, homepage?, url?, "
             "comment?)>\n"
             "<!ELEMENT name (#PCDATA)> <!ELEMENT description (#PCDATA)> <!ELEMENT category (#PCDATA)>\n"
             "<!ELEMENT version (#PCDATA)> <!ELEMENT date (#PCDATA)> <!ELEMENT author (#PCDATA)>\n"
             "<!ELEMENT email (#PCDATA)> <!ELEMENT homepage (#PCDATA)> <!ELEMENT url (#PCDATA)>\n"
             "<!ELEMENT comment (#PCDATA)>\n"
             "<!ELEMENT game (comment*, description, year?, manufacturer?, rom*)>\n"
             "<!ATTLIST game name CDATA #REQUIRED cloneof CDATA #IMPLIED romof CDATA #IMPLIED>\n"
             "<!ELEMENT year (#PCDATA)> <!ELEMENT manufacturer (#PCDATA)>\n"
             "<!ELEMENT rom EMPTY>\n"
             "<!ATTLIST rom name CDATA #REQUIRED size CDATA #REQUIRED crc CDATA #IMPLIED md5 CDATA #IMPLIED "
             "sha1 CDATA #IMPLIED status (baddump|nodump|good|verified) \"good\">\n",
             file);
  std::fclose(file);
  // --nonet keeps xmllint off the network, and 2>&1 puts its errors in the output. "echo status
  // $?" adds the exit code, so one comparison checks both silence and success.
  std::string said = commandOutput("xmllint --noout --nonet --dtdvalid " + shellQuoted(dtd) + " " +
                                   shellQuoted(dat) + " 2>&1; echo status $?");
  EXPECT_EQ(said, "status 0\n") << text;
}

// The built-in table lists no sizes: no DAT of it can be written.
TEST(FixDat, TheBuiltInTableGivesNone) {
  // An empty string is expected, not a DAT with no games.
  EXPECT_EQ(fixDatText(BuiltInTable(), [](int) { return false; }), "");
}

}  // namespace
