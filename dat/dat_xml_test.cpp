#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dat/dat_reader.h"
#include "dat/dat_test_support.h"

namespace {

using namespace std::string_literals;

struct XmlCase {
  const char* label;
  std::string text;
  std::string expected;  // describeDat of the result
};

const char* const fullHeaderDat =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE datafile PUBLIC \"-//Example//DTD ROM Datafile//EN\" \"http://example.org/d.dtd\">\n"
    "<datafile>\n"
    "\t<header>\n"
    "\t\t<id>42</id>\n"
    "\t\t<name>Atari - 7800</name>\n"
    "\t\t<description>Atari - 7800 (20240101)</description>\n"
    "\t\t<version>20240101-000000</version>\n"
    "\t\t<author>one, two, three</author>\n"
    "\t\t<homepage>Example</homepage>\n"
    "\t\t<url>https://example.org/</url>\n"
    "\t\t<clrmamepro forcenodump=\"required\"/>\n"
    "\t\t<romcenter plugin=\"arcade.dll\"/>\n"
    "\t</header>\n"
    "\t<game name=\"Asteroids (USA)\" id=\"0001\">\n"
    "\t\t<description>Asteroids (USA)</description>\n"
    "\t\t<release name=\"Asteroids\" region=\"USA\"/>\n"
    "\t\t<rom name=\"Asteroids (USA).a78\" size=\"16512\" crc=\"DFB93F40\" md5=\"00\" "
    "sha1=\"01\" status=\"verified\"/>\n"
    "\t</game>\n"
    "\t<game name=\"Demo\" cloneof=\"x\" romof=\"x\" cloneofid=\"1\">\n"
    "\t\t<rom crc=\"0a43d1c5\" sha1=\"00\" name=\"Demo (PAL).a78\" size=\"0\"/>\n"
    "\t\t<rom name=\"Missing.a78\" size=\"16384\" status=\"nodump\"/>\n"
    "\t\t<rom name=\"Md5only.a78\" md5=\"0123\"/>\n"
    "\t\t<rom size=\"131200\" name=\"Demo.bin\" crc=\"1c5a1082\" serial=\"S\" header=\"h\" "
    "date=\"2001\"/>\n"
    "\t</game>\n"
    "\t<game name=\"Nothing kept\"><rom name=\"x\" status=\"nodump\"/></game>\n"
    "</datafile>\n";

// A MAME-style file: a DOCTYPE whose internal subset runs to several KB,
// with quoted defaults that hold ">" and a comment that holds tags.
std::string mameStyleDat() {
  std::string text =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE mame [\n<!ELEMENT mame (machine+)>\n"
      "\t<!ATTLIST mame build CDATA #IMPLIED>\n"
      "\t<!ATTLIST rom status (baddump|nodump|good) \"good\">\n"
      "\t<!ATTLIST rom note CDATA 'a > b ]'>\n"
      "\t<!-- a comment with <tags> and ]> -->\n"
      "\t<?pi inside?>\n"
      "\t<!NOTATION n SYSTEM \"n\">\n";
  for (int i = 0; i < 100; ++i) {
    text += "\t<!ELEMENT element" + std::to_string(i) + " (#PCDATA)>\n\t<!ATTLIST element" +
            std::to_string(i) + " name CDATA #REQUIRED size CDATA #IMPLIED>\n";
  }
  return text +
         "]>\n"
         "<mame build=\"0.1 (demo)\" debug=\"no\">\n"
         "\t<machine name=\"pacdemo\" sourcefile=\"x.cpp\" isbios=\"no\">\n"
         "\t\t<description>Demo</description>\n\t\t<year>1980</year>\n"
         "\t\t<manufacturer>Maker</manufacturer>\n"
         "\t\t<rom name=\"pd.6e\" size=\"4096\" crc=\"c1e6ab10\" sha1=\"ff\" region=\"maincpu\"/>\n"
         "\t\t<disk name=\"d\" sha1=\"ff\"/>\n\t\t<sample name=\"s\"/>\n"
         "\t\t<biosset name=\"b\" description=\"bb\"/>\n"
         "\t</machine>\n"
         "\t<machine name=\"second\" cloneof=\"pacdemo\"><rom name=\"pd.6f\" size=\"4096\" "
         "crc=\"1A6FB2D4\"/></machine>\n"
         "</mame>\n";
}

std::vector<XmlCase> goodCases() {
  return {
      {"logiqx file with extra header and game elements", fullHeaderDat,
       "Atari - 7800|Atari - 7800 (20240101)|20240101-000000\n"
       "Asteroids (USA)/Asteroids (USA).a78 16512 dfb93f40\n"
       "Demo/Demo (PAL).a78 0 0a43d1c5\n"
       "Demo/Demo.bin 131200 1c5a1082\n"},
      {"entities, character references and both quotes",
       "<datafile><game name='Tom &amp; Jerry&apos;s \"Best\" &lt;1&gt;'>"
       "<rom name=\"Caf&#233; Caf&#xE9; &#x1F600; &#xe9;&#65; &quot;q&quot; it's \xC3\xA9\" "
       "size=\"1\" crc=\"1\"/></game></datafile>",
       "||\nTom & Jerry's \"Best\" <1>/Caf\xC3\xA9 Caf\xC3\xA9 \xF0\x9F\x98\x80 \xC3\xA9"
       "A \"q\" it's \xC3\xA9 1 00000001\n"},
      {"MAME-style DOCTYPE and machines", mameStyleDat(),
       "||\npacdemo/pd.6e 4096 c1e6ab10\nsecond/pd.6f 4096 1a6fb2d4\n"},
      {"byte-order mark, CR LF and namespace attributes on the root",
       "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
       "<datafile xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
       "xsi:schemaLocation=\"http://example.org/dat datafile.xsd\">\r\n"
       "\t<header>\r\n\t\t<name>CRLF\r\n name</name>\r\n\t</header>\r\n"
       "\t<game name=\"G\">\r\n\t\t<rom name=\"a\tb\r\nc\" size=\"2\" crc=\"2\"/>\r\n\t</game>\r\n"
       "</datafile>\r\n",
       "CRLF\n name||\nG/a b c 2 00000002\n"},
      {"header text: CDATA, trimmed blanks, entities, child elements passed over",
       "<datafile>\n  <header>\n    <name>\n      <![CDATA[Fish & <Chips>]]>\n    </name>\n"
       "    <description>A &amp; B <b>bold</b> end &#10;</description>\n    <version/>\n"
       "  </header>\n</datafile>\n",
       "Fish & <Chips>|A & B  end|\n"},
      {"roms count only as children of a game under the root",
       "<datafile>\n  <rom name=\"top\" size=\"1\" crc=\"1\"/>\n"
       "  <header><rom name=\"h\" size=\"1\" crc=\"1\"/></header>\n"
       "  <set><game name=\"inner\"><rom name=\"i\" size=\"1\" crc=\"1\"/></game></set>\n"
       "  <game name=\"G\"><part><rom name=\"deep\" size=\"1\" crc=\"1\"/></part>"
       "<rom name=\"kept\" size=\"1\" crc=\"1\"><extra/></rom></game>\n"
       "  <machine name=\"M\"/>\n</datafile>\n",
       "||\nG/kept 1 00000001\n"},
      {"blanks inside tags, duplicates kept, CRC in either case",
       "<datafile\n><game name=\"D\" ><rom  name = \"r\" size= '10'\n  crc =\"AbCdEf01\" />"
       "<rom name=\"r\" size=\"10\" crc=\"abcdef01\"/></game ></datafile >",
       "||\nD/r 10 abcdef01\nD/r 10 abcdef01\n"},
      {"comments and processing instructions anywhere, an empty root",
       "<!-- before -->\n<?pi x?>\n<datafile/>\n<!-- after -->\n<?pi y?>\n", "||\n"},
  };
}

TEST(XmlDat, ReadsWhatDatWritersProduce) {
  for (const XmlCase& c : goodCases()) {
    DatResult result = readDatText(readXmlDat, c.text);
    ASSERT_TRUE(result.ok) << c.label << ": " << describeError(result);
    EXPECT_EQ(describeDat(result.dat), c.expected) << c.label;
  }
}

TEST(XmlDat, GamesAreListedOncePerElementThatHasEntries) {
  DatResult result = readDatText(readXmlDat, fullHeaderDat);
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.dat.games, (std::vector<std::string>{"Asteroids (USA)", "Demo"}));
  result = readDatText(readXmlDat,
                       "<d><game name=\"same\"><rom name=\"a\" size=\"1\" crc=\"1\"/></game>"
                       "<game name=\"same\"><rom name=\"b\" size=\"1\" crc=\"1\"/></game></d>");
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.dat.games.size(), 2u);
  EXPECT_EQ(result.dat.entries[1].game, 1u);
}

TEST(XmlDat, SizeAndCrcLimits) {
  DatResult result = readDatText(
      readXmlDat,
      "<d><game name=\"N\"><rom name=\"a\" size=\"18446744073709551615\" crc=\"0\"/>"
      "<rom name=\"b\" size=\"007\" crc=\"0000000F\"/></game></d>");
  ASSERT_TRUE(result.ok) << describeError(result);
  EXPECT_EQ(describeDat(result.dat), "||\nN/a 18446744073709551615 00000000\nN/b 7 0000000f\n");
}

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
    DatResult result = readDatText(readXmlDat, c.text);
    EXPECT_EQ(describeError(result), c.expected) << c.text;
    EXPECT_TRUE(result.dat.entries.empty() && result.dat.name.empty()) << c.text;
  }
}

// Nesting is tracked on a stack of its own with a fixed limit, so a file
// nested far deeper than any call stack fails like any other bad file.
TEST(XmlDat, NestingLimit) {
  auto nested = [](std::size_t depth) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += "<e>\n";
    for (std::size_t i = 0; i < depth; ++i) text += "</e>";
    return text;
  };
  EXPECT_TRUE(readDatText(readXmlDat, nested(datMaxDepth)).ok);
  EXPECT_EQ(describeError(readDatText(readXmlDat, nested(datMaxDepth + 1))),
            "line 257: elements nested too deeply");
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  EXPECT_EQ(describeError(readDatText(readXmlDat, deep)), "line 1: elements nested too deeply");
}

TEST(XmlDat, TenMegabyteValuesAreRead) {
  const std::string big(10 * 1024 * 1024, 'x');
  std::string text = "<datafile><header><description>" + big +
                     "</description></header><game name=\"" + big + "\"><rom name=\"r\" md5=\"" +
                     big + "\" size=\"1\" crc=\"1\"/><rom name=\"" + big +
                     "\" size=\"2\" crc=\"2\"/></game></datafile>";
  DatResult result = readDatText(readXmlDat, text);
  ASSERT_TRUE(result.ok) << describeError(result);
  EXPECT_EQ(result.dat.description.size(), big.size());
  ASSERT_EQ(result.dat.entries.size(), 2u);
  ASSERT_EQ(result.dat.games.size(), 1u);
  EXPECT_EQ(result.dat.games[0].size(), big.size());
  EXPECT_EQ(result.dat.entries[1].rom.size(), big.size());
}

TEST(XmlDat, WrittenFileReadsBackTheSame) {
  DatResult first = readDatText(readXmlDat, goodCases()[1].text);
  ASSERT_TRUE(first.ok);
  first.dat.name = "kept \t<&>\"'\r\x01 inside";
  DatResult again = readDatText(readXmlDat, xmlDatText(first.dat));
  ASSERT_TRUE(again.ok) << describeError(again);
  EXPECT_EQ(describeDat(again.dat), describeDat(first.dat));
}

// Seeds for the XML fuzz target (written only when NUVO_WRITE_SEEDS is set).
TEST(XmlDat, WritesFuzzSeedsWhenAsked) {
  std::vector<std::pair<std::string, std::string>> seeds;
  int n = 0;
  for (const XmlCase& c : goodCases()) seeds.push_back({"good" + std::to_string(n++) + ".xml", c.text});
  seeds.push_back({"doctype-entity.xml", "<!DOCTYPE d [\n<!ENTITY e \"x\">\n]>\n<d>&e;</d>\n"});
  if (!writeDatSeeds("dat_xml", seeds)) GTEST_SKIP() << "NUVO_WRITE_SEEDS not set";
}

}  // namespace
