/*
 * Tests format detection, the top-level reader's refusals, the size and CRC parsers, line
 * counting, and the reader's behaviour on every truncation of a valid file. Each table case is run
 * through a byte vector of exactly the text's length, and the input is streamed with the assertion
 * so that a mismatch names its case. checkEveryCut reads each prefix of a good file with one
 * reader. It then demands either an error on a line inside the prefix or entries that begin the
 * full file's list.
 */
#include "dat/dat_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dat/dat_common.h"
#include "dat/dat_test_support.h"

namespace {

using namespace std::string_literals;

TEST(DatReader, DetectsTheFormatFromTheFirstWord) {
  // The s-suffixed literal keeps its embedded zero bytes in the string's length; "gamelist" and
  // "game_x" show that the word must end at a blank or '(' and cannot match as a prefix.
  const std::vector<std::pair<std::string, DatFormat>> cases = {
      {"<datafile/>", DatFormat::xml},
      {"\xEF\xBB\xBF\r\n  \t<?xml version=\"1.0\"?>", DatFormat::xml},
      {"clrmamepro (", DatFormat::text},
      {"\xEF\xBB\xBF" "CLRMAMEPRO(", DatFormat::text},
      {"\n\nGame (", DatFormat::text},
      {"machine\t(", DatFormat::text},
      {"resource", DatFormat::text},
      {"gamelist (", DatFormat::unknown},
      {"game_x (", DatFormat::unknown},
      {"emulator (", DatFormat::unknown},
      {"\xFF\xFE<\0d\0"s, DatFormat::unknown},
      {"", DatFormat::unknown},
  };
  for (const auto& [text, format] : cases) {
    std::vector<unsigned char> bytes(text.begin(), text.end());
    EXPECT_EQ(detectDatFormat(bytes.data(), bytes.size()), format) << text;
  }
}

TEST(DatReader, ReadsEitherFormatAndRefusesOthers) {
  DatResult xml = readDatText(readAny, "<d><game name=\"x\"><rom name=\"r\" size=\"1\" crc=\"1\"/></game></d>");
  // The leading "||" line shows that both readers leave name, description and version empty when
  // the DAT has no header.
  EXPECT_EQ(describeDat(xml.dat), "||\nx 1 00000001\n");
  DatResult text = readDatText(readAny, "game ( name x rom ( name r size 1 crc 1 ) )");
  EXPECT_EQ(describeDat(text.dat), "||\nx 1 00000001\n");
  EXPECT_EQ(describeError(readDatText(readAny, "")), "line 1: file is empty");
  EXPECT_EQ(describeError(readDatText(readAny, "\xEF\xBB\xBF \n\r\n")), "line 1: file is empty");
  EXPECT_EQ(describeError(readDatText(readAny, "hello (")), "line 1: not an XML or clrmamepro DAT");
  EXPECT_EQ(describeError(readDatText(readAny, "\n\n{")), "line 3: not an XML or clrmamepro DAT");
}

TEST(DatReader, NumbersOfRoms) {
  struct SizeCase {
    const char* text;
    const char* message;  // null when read
    std::uint64_t value;
  };
  // The limits sit around 2^64: 18446744073709551615 is UINT64_MAX and reads, while one more is
  // too large. Leading zeros are accepted, but a sign or a 0x prefix is not.
  const SizeCase sizes[] = {
      {"0", nullptr, 0},
      {"0000000000000000000000000131200", nullptr, 131200},
      {"18446744073709551615", nullptr, UINT64_MAX},
      {"18446744073709551616", "size is too large", 0},
      {"99999999999999999999", "size is too large", 0},
      {"", "size is not a number", 0},
      {"1a", "size is not a number", 0},
      {"+1", "size is not a number", 0},
      {"0x10", "size is not a number", 0},
  };
  for (const SizeCase& c : sizes) {
    std::uint64_t value = 0;
    const char* message = parseDatSize(reinterpret_cast<const unsigned char*>(c.text),
                                       std::strlen(c.text), &value);
    EXPECT_STREQ(message, c.message) << c.text;
    if (c.message == nullptr) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
  struct CrcCase {
    const char* text;
    bool ok;
    std::uint32_t value;
  };
  // A CRC is 1 to 8 hex digits in either case, so nine digits, a prefix or a sign fail; only
  // whether a message came back is checked here.
  const CrcCase crcs[] = {
      {"0", true, 0},          {"ffffffff", true, 0xffffffff}, {"DFB93F40", true, 0xdfb93f40},
      {"aBc", true, 0xabc},    {"", false, 0},                 {"123456789", false, 0},
      {"0x12", false, 0},      {"12g4", false, 0},             {"-1", false, 0},
  };
  for (const CrcCase& c : crcs) {
    std::uint32_t value = 0;
    const char* message = parseDatCrc(reinterpret_cast<const unsigned char*>(c.text),
                                      std::strlen(c.text), &value);
    EXPECT_EQ(message == nullptr, c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST(DatReader, LineNumbersCountEveryKindOfLineEnd) {
  const std::string text = "a\nb\r\nc\rd\r\n";
  const unsigned char* data = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t expected[] = {1, 1, 2, 2, 2, 3, 3, 4, 4, 4, 5};
  for (std::size_t pos = 0; pos <= text.size(); ++pos) {
    EXPECT_EQ(datLineAt(data, text.size(), pos), expected[pos]) << pos;
  }
}

std::size_t lineCount(const std::string& text) {
  std::vector<unsigned char> bytes(text.begin(), text.end());
  // The line of the offset just past the end counts the lines the text spans, including the empty
  // line after a trailing break.
  return datLineAt(bytes.data(), bytes.size(), bytes.size());
}

// Every cut of a good file either fails with a line inside the cut text or,
// where a cut falls between blocks, reads the entries before it.
void checkEveryCut(DatReaderFunction reader, const std::string& text) {
  DatResult full = readDatText(reader, text);
  ASSERT_TRUE(full.ok) << describeError(full);
  std::string fullEntries = describeDat(full.dat);
  // Only the entry lines are compared, because everything up to and including the first newline
  // (the header line) is erased.
  fullEntries.erase(0, fullEntries.find('\n') + 1);
  std::size_t failures = 0;
  for (std::size_t length = 0; length < text.size(); ++length) {
    std::string cut = text.substr(0, length);
    DatResult result = readDatText(reader, cut);
    if (!result.ok) {
      ++failures;
      EXPECT_GE(result.error.line, 1u) << length;
      EXPECT_LE(result.error.line, lineCount(cut)) << length;
      EXPECT_STRNE(result.error.message, "") << length;
      continue;
    }
    std::string entries = describeDat(result.dat);
    entries.erase(0, entries.find('\n') + 1);
    // A cut that reads must give a prefix of the full file's entries: possibly fewer, never
    // different or extra ones.
    EXPECT_EQ(fullEntries.compare(0, entries.size(), entries), 0) << length;
  }
  // More than half the cuts must fail, so a reader that accepts most truncated text fails this
  // check.
  EXPECT_GT(failures, text.size() / 2);
}

TEST(DatReader, EveryCutOfAGoodFileFailsCleanly) {
  // The XML sample gathers a byte-order mark, CRLF line ends, and a DOCTYPE whose internal subset
  // holds a comment and a '>' inside a quoted default. It also has a namespace attribute, CDATA,
  // entity and character references, a single-quoted value, a nodump rom and a machine element.
  std::string xml =
      "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<!DOCTYPE d [\r\n<!ATTLIST rom s CDATA \"x>\">\r\n"
      "<!-- c -->\r\n]>\r\n<d xmlns:x=\"u\">\r\n<header><name><![CDATA[n]]> &amp;</name>"
      "<version>1</version></header>\r\n"
      "<game name='a &#233;&#xE9;&quot;'>\r\n<rom name=\"r&lt;\" size=\"10\" crc=\"AB\"/>\r\n"
      "<rom name=\"nodump\" status=\"nodump\"/>\r\n</game>\r\n"
      "<machine name=\"m\"><rom name=\"s\" crc=\"1\" size=\"2\"></rom></machine>\r\n</d>\r\n";
  checkEveryCut(readXml, xml);
  checkEveryCut(readAny, xml);
  // The text sample adds a skipped emulator block with a nested block, a quoted name holding
  // parentheses, a malformed md5 value that is passed over, and a rom without a CRC that adds no
  // entry.
  std::string text =
      "\xEF\xBB\xBF" "clrmamepro (\r\n\tname \"n\"\r\n\tversion 1\r\n)\r\n"
      "emulator ( x ( y ) )\r\n"
      "game (\r\n\tname \"a (b)\"\r\n\trom ( name r size 10 crc AB md5 00 )\r\n"
      "\trom ( name \"n\" size 1 )\r\n)\r\n"
      "machine ( name m rom ( name s crc 1 size 2 ) )\r\n";
  checkEveryCut(readTextDat, text);
  checkEveryCut(readAny, text);
}

}  // namespace
