/*
 * Tests the XML DAT reader. Most tests go through readDatText with readXml and compare describeDat
 * or describeError text. The split tests call readXmlDatSplitAt at every byte offset and require
 * the same string as the whole reading. The large-file test drives readXmlDat with a WorkBeside
 * that counts how often the second half is started. A write-then-read test feeds xmlDatText output
 * back into the reader.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dat/dat_test_support.h"
#include "dat/dat_xml.h"
#include "tests/support/dat_samples.h"

namespace {

using namespace std::string_literals;


// What a reading split at `split` gives, as the tests state it.
std::string splitReading(const std::string& text, std::size_t split) {
  // The reader takes unsigned bytes, so the text is copied into a byte vector first.
  std::vector<unsigned char> bytes(text.begin(), text.end());
  DatFile dat;
  DatError error;
  // A success and a failure both become one string, so a single string comparison checks either
  // outcome; `split` 0 gives the whole reading.
  if (readXmlDatSplitAt(bytes.data(), bytes.size(), split, &dat, &error)) return describeDat(dat);
  return "line " + std::to_string(error.line) + ": " + error.message;
}

// Runs the second half at once, as a thread would while the first is read.
struct RunAtOnce : WorkBeside {
  // Counts calls to start; LargeDatsAreReadInHalves expects exactly one.
  int started = 0;
  void start(void (*work)(void*), void* argument) override {
    ++started;
    // The work runs on the calling thread and is finished before start returns, so wait has
    // nothing left to wait for.
    work(argument);
  }
  void wait() override {}
};

TEST(XmlDat, ReadsWhatDatWritersProduce) {
  // Each sample's expected describeDat text must match exactly, and its label names the sample
  // that failed.
  for (const DatSample& c : goodXmlDats()) {
    DatResult result = readDatText(readXml, c.text);
    ASSERT_TRUE(result.ok) << c.label << ": " << describeError(result);
    EXPECT_EQ(describeDat(result.dat), c.expected) << c.label;
  }
}

TEST(XmlDat, GamesAreListedOncePerElementThatHasEntries) {
  DatResult result = readDatText(readXml, fullHeaderDat);
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.dat.games, (NameList{"Asteroids (USA)", "Demo"}));
  // Two game elements with the same name are not merged: each gets its own place in games.
  result = readDatText(readXml,
                       "<d><game name=\"same\"><rom name=\"a\" size=\"1\" crc=\"1\"/></game>"
                       "<game name=\"same\"><rom name=\"b\" size=\"1\" crc=\"1\"/></game></d>");
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.dat.games.size(), 2u);
  // The entry for rom "b" points to games index 1, the second "same", not to the first.
  EXPECT_EQ(result.dat.entries[1].game, 1u);
}

TEST(XmlDat, SizeAndCrcLimits) {
  // 18446744073709551615 is 2^64 - 1, the largest size accepted; "007" reads as 7.
  DatResult result = readDatText(
      readXml,
      "<d><game name=\"N\"><rom name=\"a\" size=\"18446744073709551615\" crc=\"0\"/>"
      "<rom name=\"b\" size=\"007\" crc=\"0000000F\"/></game></d>");
  ASSERT_TRUE(result.ok) << describeError(result);
  // A crc is printed as eight lowercase hex digits whatever its written form: "0" gives 00000000
  // and "0000000F" gives 0000000f.
  EXPECT_EQ(describeDat(result.dat), "||\nN 18446744073709551615 00000000\nN 7 0000000f\n");
}

// One refused input and the exact describeError text it must produce.
struct XmlErrorCase {
  std::string text;
  std::string expected;  // describeError
};

TEST(XmlDat, RefusesWithLineAndReason) {
  const std::string game = "<datafile>\n<game name=\"g\">\n";
  const std::vector<XmlErrorCase> cases = {
      // Attributes.
      {"<datafile>\n<game name=\"abc", "line 2: unterminated attribute value"},
      {"<datafile>\n<game name=\"abc>\n<rom name=\"x\"/>\n</game></datafile>",
       "line 2: unterminated attribute value"},
      {"<datafile><game name=\"a<b\"/></datafile>", "line 1: '<' in attribute value"},
      {"<datafile>\n<game name>", "line 2: attribute without a value"},
      {"<datafile>\n<game name=g>", "line 2: attribute value is not quoted"},
      {"<datafile>\n<game name=\"a\"\n name=\"b\">", "line 3: attribute given twice"},
      {game + "<rom name=\"a\"size=\"1\"/>", "line 3: malformed tag"},
      {"<datafile>\n<game name=\"g\"", "line 2: unterminated tag"},
      // References.
      {"<datafile>\n<game name=\"a&nbsp;b\"/>", "line 2: undefined entity"},
      {"<datafile>\n<game name=\"Tom & Jerry\"/>", "line 2: malformed entity reference"},
      {"<datafile>\n<game name=\"a&amp\"/>", "line 2: malformed entity reference"},
      {"<datafile>\n<header><name>&#0;</name>", "line 2: character reference out of range"},
      {"<datafile>\n<game name=\"&#x110000;\"/>", "line 2: character reference out of range"},
      {"<datafile>\n<game name=\"&#xD800;\"/>", "line 2: character reference out of range"},
      {"<datafile>\n<game name=\"&#99999999999999999999999;\"/>",
       "line 2: character reference out of range"},
      {"<datafile>\n<game name=\"&#;\"/>", "line 2: malformed character reference"},
      {"<datafile>\n<game name=\"&#x;\"/>", "line 2: malformed character reference"},
      {"<datafile>\n<game name=\"&#X41;\"/>", "line 2: malformed character reference"},
      {"<datafile>\n<game name=\"&#12a;\"/>", "line 2: malformed character reference"},
      // Structure.
      {game + "</machine>\n</datafile>", "line 3: end tag does not match the open element"},
      {game + "<rom name=\"r\" size=\"1\" crc=\"1\"/>\n", "line 2: element is not closed"},
      {"<datafile/>\n</datafile>", "line 2: end tag without a start tag"},
      {"<datafile></datafile x>", "line 1: malformed end tag"},
      {"<datafile>\n</datafile", "line 2: unterminated tag"},
      {"<datafile/>\ntrailing", "line 2: text outside the root element"},
      {"text first <datafile/>", "line 1: text outside the root element"},
      {"<a/>\n<b/>", "line 2: more than one root element"},
      {"<d>\n< game/>", "line 2: malformed tag"},
      {"<d>\n<1game/>", "line 2: malformed tag"},
      {"<?xml version=\"1.0\"?>\n<!-- only -->\n", "line 3: no root element"},
      {"<d>\n<!-- open\n</d>", "line 2: unterminated comment"},
      {"<?xml version=\"1.0\"\n<d/>", "line 1: unterminated processing instruction"},
      {"<d>\n<header><name><![CDATA[x]]</name>", "line 2: unterminated CDATA section"},
      {"<![CDATA[x]]><d/>", "line 1: CDATA outside the root element"},
      {"<d>\n<!ELEMENT d ANY>", "line 2: unsupported markup declaration"},
      {"<d>\x01</d>", "line 1: control character in the file"},
      {"<d>\n<game name=\"a\0b\"/>"s, "line 2: control character in the file"},
      // DOCTYPE.
      {"<?xml version=\"1.0\"?>\n<!DOCTYPE d [\n<!ELEMENT d ANY>\n<!ENTITY e \"boom\">\n]>\n<d>&e;</d>",
       "line 4: entity definitions are not supported"},
      {"<!DOCTYPE d [\n<!ENTITY % pe \"x\">\n]><d/>", "line 2: entity definitions are not supported"},
      {"<!DOCTYPE d [\n%pe;\n]><d/>", "line 2: parameter entities are not supported"},
      {"<!DOCTYPE d [\n<!FOO>\n]><d/>", "line 2: unsupported declaration in DOCTYPE"},
      {"<!DOCTYPE d [\n<!ELEMENT d ANY>\n", "line 1: unterminated DOCTYPE"},
      {"<!DOCTYPE d [\n<!ATTLIST d a CDATA \"x>\n]><d/>", "line 2: unterminated declaration"},
      {"<!DOCTYPE d SYSTEM \"d.dtd>\n<d/>", "line 1: unterminated DOCTYPE"},
      {"<!DOCTYPEd><d/>", "line 1: malformed DOCTYPE"},
      {"<!DOCTYPE d>\n<!DOCTYPE d>\n<d/>", "line 2: more than one DOCTYPE"},
      {"<d>\n<!DOCTYPE d>\n</d>", "line 2: DOCTYPE after the root element"},
      // Games and roms.
      {"<datafile>\n<game id=\"1\">", "line 2: game without a name"},
      {game + "<rom size=\"1\" crc=\"1\"/>", "line 3: rom without a name"},
      {game + "<rom name=\"r\"\n size=\"12a\" crc=\"1\"/>", "line 4: size is not a number"},
      {game + "<rom name=\"r\" size=\"\" crc=\"1\"/>", "line 3: size is not a number"},
      {game + "<rom name=\"r\" size=\" 1\" crc=\"1\"/>", "line 3: size is not a number"},
      {game + "<rom name=\"r\" size=\"-1\"/>", "line 3: size is not a number"},
      {game + "<rom name=\"r\" size=\"18446744073709551616\" crc=\"1\"/>",
       "line 3: size is too large"},
      {game + "<rom name=\"r\" size=\"1\"\n crc=\"123456789\"/>",
       "line 4: crc is not 1 to 8 hex digits"},
      {game + "<rom name=\"r\" crc=\"xyz\"/>", "line 3: crc is not 1 to 8 hex digits"},
      {game + "<rom name=\"r\" size=\"1\" crc=\"\"/>", "line 3: crc is not 1 to 8 hex digits"},
      {game + "<rom name=\"r\" size=\"1\" crc=\"0x12\"/>", "line 3: crc is not 1 to 8 hex digits"},
      {game + "<rom name=\"r\" size=\"1\" crc=\"00000000f\"/>",
       "line 3: crc is not 1 to 8 hex digits"},
  };
  for (const XmlErrorCase& c : cases) {
    DatResult result = readDatText(readXml, c.text);
    EXPECT_EQ(describeError(result), c.expected) << c.text;
    // A failed reading leaves the DatFile empty, even when valid content such as a header name
    // came before the error.
    EXPECT_TRUE(result.dat.entries.empty() && result.dat.name.empty()) << c.text;
  }
}

// Nesting is tracked on a stack of its own with a fixed limit, so a file
// nested far deeper than any call stack fails like any other bad file.
TEST(XmlDat, NestingLimit) {
  // Start tag i sits on line i, and all end tags share the last line.
  auto nested = [](std::size_t depth) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += "<e>\n";
    for (std::size_t i = 0; i < depth; ++i) text += "</e>";
    return text;
  };
  EXPECT_TRUE(readDatText(readXml, nested(datMaxDepth)).ok);
  EXPECT_EQ(describeError(readDatText(readXml, nested(datMaxDepth + 1))),
            "line 257: elements nested too deeply");
  std::string deep;
  // 100000 unclosed start tags on one line must hit the depth limit rather than exhaust any stack.
  // That error is reported ahead of the unclosed root.
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  EXPECT_EQ(describeError(readDatText(readXml, deep)), "line 1: elements nested too deeply");
}

TEST(XmlDat, TenMegabyteValuesAreRead) {
  // Ten MiB of 'x' goes into a description, a game name, an md5 attribute and a rom name. None of
  // these values may be cut short or refused.
  const std::string big(10 * 1024 * 1024, 'x');
  std::string text = "<datafile><header><description>" + big +
                     "</description></header><game name=\"" + big + "\"><rom name=\"r\" md5=\"" +
                     big + "\" size=\"1\" crc=\"1\"/><rom name=\"" + big +
                     "\" size=\"2\" crc=\"2\"/></game></datafile>";
  DatResult result = readDatText(readXml, text);
  ASSERT_TRUE(result.ok) << describeError(result);
  EXPECT_EQ(result.dat.description.size(), big.size());
  ASSERT_EQ(result.dat.entries.size(), 2u);
  ASSERT_EQ(result.dat.games.size(), 1u);
  EXPECT_EQ(result.dat.games[0].size(), big.size());
  // The second rom's size still comes out right after a ten-megabyte name.
  EXPECT_EQ(result.dat.entries[1].size, 2u);
}

// Wherever the second half starts, inside a tag, a comment or a game, the
// reading in halves gives what the whole reading gives: the same entries and
// header, or the same first error.
TEST(XmlDat, EverySplitReadsLikeTheWhole) {
  // The comment holds a game start tag that must not be read as one. The machine element must be
  // read like a game.
  const std::string games =
      "<d>\n<header><name>first</name></header>\n<game name=\"A\"><rom name=\"a\" size=\"1\" crc=\"1\"/></game>\n"
      "<!-- <game name=\"in a comment\"> -->\n<machine name=\"B\">\n<rom name=\"b\" size=\"2\" crc=\"2\"/>\n</machine>\n";
  const std::string later = "<game name=\"C\"><rom name=\"c\" size=\"3\" crc=\"3\"/></game>\n";
  // Each text beyond the first either succeeds differently or fails at a different point. The
  // halves must agree in every case.
  std::vector<std::string> texts = {
      games + later + "</d>\n",
      games + "<header><version>late</version></header>\n" + later + "</d>",  // a field read late wins
      games + later + "</e>\n",                                              // the root's end tag is wrong
      games + later + "</e>\n<x>",                                           // and more behind it
      games + later,                                                          // the root is not closed
      games + "<game name=\"open\">",                                         // a game is not closed
      games + later + "</d>\n<game name=\"D\"/>",                            // a second root
      games + "<rom name=\"r\" size=\"x\" crc=\"1\"/>\n</d>",                  // an error late in the file
      "\xEF\xBB\xBF" + games + later + "</d>",
  };
  // The accepted samples are split too.
  for (const DatSample& sample : goodXmlDats()) texts.push_back(sample.text);
  for (const std::string& text : texts) {
    // The whole reading is the reference every split must reproduce, error text included.
    std::string whole = splitReading(text, 0);
    // The split takes every offset from 1 to size - 1. The second half therefore starts mid-name,
    // mid-tag, mid-comment and mid-BOM.
    for (std::size_t split = 1; split < text.size(); ++split) {
      ASSERT_EQ(splitReading(text, split), whole) << "split at " << split << " of\n" << text;
    }
  }
}

// From xmlHalvesFrom on, the reader hands the second half to the work beside
// it; the entries come out in file order as from one reading.
TEST(XmlDat, LargeDatsAreReadInHalves) {
  std::string text = "<datafile>\n";
  std::size_t games = 0;
  // Building until the text is 1000 bytes past xmlHalvesFrom makes readXmlDat take the two-halves
  // path.
  while (text.size() < xmlHalvesFrom + 1000) {
    text += "\t<game name=\"Game " + std::to_string(games) + "\">\n\t\t<rom name=\"r\" size=\"" +
            std::to_string(games + 1) + "\" crc=\"" + std::to_string(games % 10) + "\"/>\n\t</game>\n";
    ++games;
  }
  text += "</datafile>\n";
  std::vector<unsigned char> bytes(text.begin(), text.end());
  RunAtOnce beside;
  DatFile dat;
  DatError error;
  ASSERT_TRUE(readXmlDat(bytes.data(), bytes.size(), &dat, &error, &beside)) << error.message;
  // Exactly one start shows the second half was handed to the work beside.
  EXPECT_EQ(beside.started, 1);
  ASSERT_EQ(dat.entries.size(), games);
  for (std::size_t i = 0; i < games; ++i) {
    // Entry i must name game i and have size i + 1, across the boundary between halves too.
    ASSERT_EQ(dat.games[dat.entries[i].game], "Game " + std::to_string(i));
    ASSERT_EQ(dat.entries[i].size, i + 1);
  }
}

TEST(XmlDat, WrittenFileReadsBackTheSame) {
  DatResult first = readDatText(readXml, goodXmlDats()[1].text);
  ASSERT_TRUE(first.ok);
  // The name holds markup characters, quotes, a tab, a CR and byte 0x01. The reader refuses a raw
  // 0x01 and would turn a raw CR into LF, so xmlDatText must write them in a form that reads back
  // unchanged.
  first.dat.name = "kept \t<&>\"'\r\x01 inside";
  DatResult again = readDatText(readXml, xmlDatText(first.dat));
  ASSERT_TRUE(again.ok) << describeError(again);
  EXPECT_EQ(describeDat(again.dat), describeDat(first.dat));
}

}  // namespace
