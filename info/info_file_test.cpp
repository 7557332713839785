/*
 * Tests for reading the info file. Each test writes a NuvoInfo.cfg into the fixture's temporary
 * folder, reads it through the fixture, and checks both the printed messages and the resulting
 * InfoConfig. The cases cover how pattern lines split into records, refused folder texts and the
 * system's separator. They also cover section switching, EXT= values, line-length pieces, the
 * pattern limit, NUL bytes and random bytes. Records past the last pattern are checked through
 * record(), which then gives an empty record.
 */
#include "info/info_file.h"

#include <cstring>
#include <random>
#include <string>

#include "info/info_test_folder.h"
#include "platform/platform.h"

namespace {

// Counts overlapping occurrences, because each search resumes one character after the last find;
// "aa" occurs twice in "aaa".
int countOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

struct PatternLineCase {
  const char* line;
  const char* pattern;
  const char* folder;
  const char* extension;
  bool inMissList;
  // What the read is expected to print; empty when the line is taken without a message.
  const char* output;
};

class InfoFileTest : public InfoTest {};

// A folder text as it is kept: written with "\", kept with the system's
// separator.
std::string kept(const char* folder) {
  std::string text(folder);
  for (char& c : text) c = c == '\\' ? pathSeparator[0] : c;
  return text;
}

TEST_F(InfoFileTest, PatternLinesGiveRecords) {
  // The folder column is written with "\" and compared through kept(). "X:Y;abcdef;n" shows the
  // order in parseExtensionAndFlags: the "n" flag is applied before the length check refuses the
  // six-character extension, so inMissList is false and the extension is empty. In "X:Fo\x01o;bin"
  // the folder is cut at the control byte before the ";" is searched, so the extension is lost
  // too.
  const PatternLineCase cases[] = {
      {"Foo : Bar\n", "Foo ", " Bar\\", "", true, ""},
      {"Dig*Dug:Arcade\\Classics;bin;N\n", "Dig*Dug", "Arcade\\Classics\\", "bin", false, ""},
      {"Dig*Dug:Arcade\\;bin;no\n", "Dig*Dug", "Arcade\\", "bin", false, ""},
      {"X:Y;bin;Yes\n", "X", "Y\\", "bin", true, ""},
      {"X:Y;.bin\n", "X", "Y\\", ".bin", true, ""},
      {"X:Y;abcde\n", "X", "Y\\", "abcde", true, ""},
      {"X:Y;abcdef;n\n", "X", "Y\\", "", false, "Extensions in .cfg file must be < 6 chars\n"},
      {"X:\n", "X", "\\", "", true, ""},
      {":Lost\n", "", "Lost\\", "", true, ""},
      {"[Foo]:Bar\n", "[Foo]", "Bar\\", "", true, ""},
      {"A:xB:C\n", "A", "xB:C\\", "", true, ""},
      {"X:Fo\x01o;bin\n", "X", "Fo\\", "", true, ""},
      {"X:F\xe9;bin\n", "X", "F\\", "", true, ""},
      {"X:Folder;bin;N\r\n", "X", "Folder\\", "bin", false, ""},
      {"X:Folder\r\n", "X", "Folder\\", "", true, ""},
  };
  for (const PatternLineCase& c : cases) {
    SCOPED_TRACE(c.line);
    // Each file holds the section header and one line, so record 0 is that line's record and
    // record(1) must stay empty.
    std::string output = readConfig(std::string("[A7800]\n") + c.line);
    EXPECT_EQ(output, c.output);
    EXPECT_STREQ(config.record(0).pattern, c.pattern);
    EXPECT_EQ(config.record(0).folder, kept(c.folder));
    EXPECT_STREQ(config.record(0).extension, c.extension);
    EXPECT_EQ(config.record(0).inMissList, c.inMissList);
    EXPECT_STREQ(config.record(1).pattern, "");
  }
}

// A folder text is a place below the rename folder: anything that climbs
// out of it or starts somewhere else is refused like an unreadable line and
// takes no record. Names that merely contain dots stay.
TEST_F(InfoFileTest, FolderTextsThatLeaveTheRenameFolderAreRefused) {
  // Each refused line prints "Cannot interpret" with the text as read, its line end included. The
  // following "Next:Fine" then becomes record 0, so reading goes on. "..." and ".. " count as
  // parent steps, and both separators split components. A leading separator, a doubled separator
  // or a drive letter each mark another root.
  const char* refused[] = {
      "*A-Z0-9:..\\..\\..\\escaped\n", "X:..\n", "X:a\\..\\..\\b;bin;N\n", "X:a/../../x\n",
      "X:a\\...\\b\n", "X:a\\.. \\b\n", "X:\\Games\n", "X:/Games\n", "X:\\\\server\\share\n",
      "X://server/share\n", "X:C:\\Games\n", "X:c:Games\n", "X:\\\n",
  };
  for (const char* line : refused) {
    SCOPED_TRACE(line);
    EXPECT_EQ(readConfig(std::string("[A7800]\n") + line + "Next:Fine\n"),
              "Cannot interpret \"" + std::string(line) + "\"\n");
    EXPECT_STREQ(config.record(0).pattern, "Next");
    EXPECT_STREQ(config.record(1).pattern, "");
  }
  // One dot is no parent step, "..x" and "a..b" are ordinary names, and "1:" is no drive because
  // only a letter before ":" counts. ".\Games\" already ends in a separator, so none is appended.
  const struct {
    const char* line;
    const char* folder;
  } stay[] = {
      {"X:a..b\\.hidden\\x.\n", "a..b\\.hidden\\x.\\"},
      {"X:.\\Games\\\n", ".\\Games\\"},
      {"X:1:Games\n", "1:Games\\"},
      {"X:Games\\..x\n", "Games\\..x\\"},
  };
  for (const auto& c : stay) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(readConfig(std::string("[A7800]\n") + c.line), "");
    EXPECT_EQ(config.record(0).folder, kept(c.folder));
  }
}

// On POSIX both "\" and "/" separate and the text keeps "/"; on Windows it
// is kept as written, with a "\" appended unless it ends in one.
TEST_F(InfoFileTest, FolderTextsKeepTheSystemsSeparator) {
  // On Windows only "\" is replaced, so "/" stays and a "\" is still appended after a trailing
  // "/". An empty folder text becomes the separator alone.
  const struct {
    const char* line;
    const char* posix;
    const char* windows;
  } cases[] = {
      {"X:Arcade\\Classics\n", "Arcade/Classics/", "Arcade\\Classics\\"},
      {"X:Arcade/Classics\n", "Arcade/Classics/", "Arcade/Classics\\"},
      {"X:Sports\\Team/;bin\n", "Sports/Team/", "Sports\\Team/\\"},
      {"X:\n", "/", "\\"},
  };
  bool windows = isPathSeparator('\\');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(readConfig(std::string("[A7800]\n") + c.line), "");
    EXPECT_STREQ(config.record(0).folder, windows ? c.windows : c.posix);
  }
}

TEST_F(InfoFileTest, OtherLinesAreClassifiedAndReported) {
  // Before the section nothing counts, and "[A7800" lacks the tag's "]". A comment, the empty line
  // and "a" (two characters with its line end) are skipped. "ext=" is matched case-sensitively, so
  // it falls to the colon test and is reported. "[Other]" closes the section, and "[A7800] again"
  // reopens it because only the line's start must equal the tag.
  std::string output = readConfig(
      "EXT=out\n"
      "Outside:Ignored\n"
      "[A7800\n"
      "Early:NotSeen\n"
      "[A7800]\n"
      "# comment: not a pattern\n"
      "\n"
      "a\n"
      "Just words\n"
      "EXT=bin\n"
      "ext=zip\n"
      "Seen:Here\n"
      "[Other]\n"
      "Hidden:Other\n"
      "[A7800] again\n"
      "Also:Seen\n");
  EXPECT_EQ(output,
            "Cannot interpret \"Just words\n\"\n"
            "Cannot interpret \"ext=zip\n\"\n");
  EXPECT_TRUE(config.loaded);
  EXPECT_EQ(config.imageExtension, ".bin");
  EXPECT_STREQ(config.record(0).pattern, "Seen");
  EXPECT_STREQ(config.record(1).pattern, "Also");
  EXPECT_STREQ(config.record(2).pattern, "");
}

TEST_F(InfoFileTest, ImageExtensionValues) {
  // "EXT=" gives "." because a dot is put before any value that does not start with one. A later
  // EXT= line replaces an earlier one. An EXT= line outside the section, or an empty file, leaves
  // ".a78" while loaded is still true.
  const struct {
    const char* content;
    const char* extension;
  } cases[] = {
      {"[A7800]\nEXT=bin\n", ".bin"},
      {"[A7800]\nEXT=.a78.bin\r\n", ".a78.bin"},
      {"[A7800]\nEXT=\n", "."},
      {"[A7800]\nEXT=bin\nEXT=.zz\n", ".zz"},
      {"EXT=bin\n", ".a78"},
      {"", ".a78"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    EXPECT_EQ(readConfig(c.content), "");
    EXPECT_EQ(config.imageExtension, c.extension);
    EXPECT_TRUE(config.loaded);
  }
}

TEST_F(InfoFileTest, OtherSectionTagIsRead) {
  // With the tag set to "[Lynx]", the "[A7800]" line leaves the reader outside any section, so
  // "A:1" is skipped.
  copyText(options.sectionTag, sizeof options.sectionTag, "[Lynx]");
  readConfig("[A7800]\nA:1\n[Lynx]\nL:2\n");
  EXPECT_STREQ(config.record(0).pattern, "L");
  EXPECT_STREQ(config.record(1).pattern, "");
}

// No file is written, so each read fails to open it and prints the message again; loaded stays
// false.
TEST_F(InfoFileTest, MissingFileUsesDefaultsAndIsTriedAgain) {
  std::string expected = "Cannot open " + std::string(folders.info) + "NuvoInfo.cfg, Using Default Settings\n";
  EXPECT_EQ(read(), expected);
  EXPECT_EQ(read(), expected);
  EXPECT_FALSE(config.loaded);
  EXPECT_EQ(config.imageExtension, ".a78");
  EXPECT_STREQ(config.record(0).pattern, "");
}

TEST_F(InfoFileTest, LineLengthLimits) {
  // 252 characters with the line end is the longest usable line, and one more is reported. A
  // 254-character piece that holds its line end is one line. A longer line is reported for its
  // first piece, and "Tail:Dir" after it then makes record 1.
  std::string longest = "P:" + std::string(249, 'f') + "\n";  // 252 with its line end
  std::string tooLong = std::string(252, 'x') + "\n";
  std::string wholePiece = std::string(253, 'w') + "\n";      // 254: one piece, its line end in it
  std::string split = std::string(254, 'y') + "Tail:Dir\n";    // a piece of 254, then the rest
  std::string output = readConfig("[A7800]\n" + longest + tooLong + wholePiece + split);
  EXPECT_EQ(output, "Line [" + tooLong + "] too long in .cfg file\n" +
                        "Line [" + wholePiece + "] too long in .cfg file\n" +
                        "Line [" + std::string(254, 'y') + "] too long in .cfg file\n");
  EXPECT_EQ(config.record(0).folder, std::string(249, 'f') + pathSeparator);
  EXPECT_STREQ(config.record(1).pattern, "Tail");  // the rest of a long line is a line of its own
  EXPECT_STREQ(config.record(2).pattern, "");
}

TEST_F(InfoFileTest, StopsAtTheLastPatternRecord) {
  // With exactly 999 lines the 999th record already reaches the limit, so both counts stop there
  // and the EXT= line after them is never read.
  for (int lines : {999, 5000}) {
    SCOPED_TRACE(lines);
    std::string content = "[A7800]\n";
    for (int i = 0; i < lines; ++i) content += "P" + std::to_string(i) + ":D\n";
    content += "EXT=late\n";
    EXPECT_EQ(readConfig(content), "Only 999 patterns allowed!\n");
    EXPECT_STREQ(config.record(998).pattern, "P998");
    EXPECT_EQ(config.imageExtension, ".a78");  // reading stopped before the EXT= line
  }
  config.loaded = false;
  // This read returns a fresh InfoConfig that replaces the member, so record(998) falls past the
  // end and gives the static empty record.
  readConfig("[A7800]\nOnly:One\n");
  EXPECT_STREQ(config.record(1).pattern, "");  // a new read clears the old records
  EXPECT_STREQ(config.record(998).folder, "");
  EXPECT_TRUE(config.record(998).inMissList);
}

TEST_F(InfoFileTest, NulBytesEndTheLine) {
  std::string content = "[A7800]\n";
  // The test expects a NUL to end a line's text: "Name" and the ten "a" are reported as lines
  // without a colon. What follows each NUL up to its line end makes no record and prints nothing.
  // The last line is read without a line end.
  content += std::string("Name\0:Hidden\n", 13);
  content += std::string(10, 'a') + '\0' + std::string(300, 'b') + ":Lost\n";
  content += "Next:Dir";  // and no final line end
  std::string output = readConfig(content);
  EXPECT_EQ(output, "Cannot interpret \"Name\"\nCannot interpret \"aaaaaaaaaa\"\n");
  EXPECT_STREQ(config.record(0).pattern, "Next");
  EXPECT_EQ(config.record(0).folder, kept("Dir\\"));
  EXPECT_STREQ(config.record(1).pattern, "");
}

TEST_F(InfoFileTest, HugeLinesAndManyLines) {
  std::string content = "[A7800]\n" + std::string(100000, 'z') + "\nAfter:Dir\n";
  for (int i = 0; i < 100000; ++i) content += (i % 20 == 0) ? "P:D\n" : "junk line\n";
  std::string output = readConfig(content);
  // 393 full pieces of 254; the last 178 characters are a line of their own.
  EXPECT_EQ(countOf(output, "too long in .cfg file\n"), 393);
  EXPECT_EQ(countOf(output, "Cannot interpret \"" + std::string(178, 'z') + "\n\"\n"), 1);
  EXPECT_STREQ(config.record(0).pattern, "After");
  EXPECT_EQ(countOf(output, "Only 999 patterns allowed!\n"), 1);
  // The limit is reached by After plus 998 P lines. The 998th P line stands at i = 19940, and the
  // 19940 lines before it hold 997 P lines and 997 × 19 junk lines, each junk line reported once.
  EXPECT_EQ(countOf(output, "Cannot interpret \"junk line\n\"\n"), 997 * 19);
}

TEST_F(InfoFileTest, BinaryNoiseLeavesTerminatedRecords) {
  // The fixed seed gives the same noise on every run.
  std::mt19937 random(7800);
  std::string content = "[A7800]\n";
  for (int i = 0; i < 400000; ++i) {
    unsigned value = random() % 300;
    // Mostly raw bytes, with enough colons, semicolons and line ends to
    // reach every branch.
    content += value < 256 ? static_cast<char>(value) : ":;\n\r["[value % 5];
  }
  readConfig(content);
  EXPECT_TRUE(config.loaded);
  // Whatever the bytes, every kept text must have its terminator inside its buffer, and the image
  // extension must stay shorter than the buffer it was formatted in.
  for (const InfoPattern& record : config.patterns) {
    ASSERT_LT(strnlen(record.pattern, sizeof record.pattern), sizeof record.pattern);
    ASSERT_LT(strnlen(record.folder, sizeof record.folder), sizeof record.folder);
    ASSERT_LT(strnlen(record.extension, sizeof record.extension), sizeof record.extension);
  }
  EXPECT_LT(config.imageExtension.size(), imageExtensionSize);
}

}  // namespace
