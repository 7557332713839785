// DAT files that the readers must read, with what they read as: the tests
// check them and the DAT fuzz targets start from them (make seeds).
#pragma once

#include <string>
#include <vector>

// Each expected text, as the samples below spell it out, is one header line
// "name|description|version" with empty fields left empty, then one line per rom that is kept: the
// game's name, the decimal size and the CRC as eight lowercase hex digits, in file order, with
// duplicates repeated.
struct DatSample {
  // A short phrase saying what the sample exercises.
  const char* label;
  std::string text;
  std::string expected;  // describeDat of the result
};

// ---- XML ----

inline const char* const fullHeaderDat =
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
inline std::string mameStyleDat() {
  // The first entries of the internal subset put ">" inside quoted defaults, "]" inside a
  // single-quoted one, tags and "]>" inside a comment, plus a processing instruction and a
  // NOTATION, so a reader that stops at the first ">" or "]>" ends the DOCTYPE too early.
  std::string text =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE mame [\n<!ELEMENT mame (machine+)>\n"
      "\t<!ATTLIST mame build CDATA #IMPLIED>\n"
      "\t<!ATTLIST rom status (baddump|nodump|good) \"good\">\n"
      "\t<!ATTLIST rom note CDATA 'a > b ]'>\n"
      "\t<!-- a comment with <tags> and ]> -->\n"
      "\t<?pi inside?>\n"
      "\t<!NOTATION n SYSTEM \"n\">\n";
  // Each pass adds an ELEMENT and an ATTLIST line of about 95 bytes together, so the 100 passes
  // make the subset about 9.5 KB.
  for (int i = 0; i < 100; ++i) {
    text += "\t<!ELEMENT element" + std::to_string(i) + " (#PCDATA)>\n\t<!ATTLIST element" +
            std::to_string(i) + " name CDATA #REQUIRED size CDATA #IMPLIED>\n";
  }
  // The root is mame and the entries are machine elements; only their rom children appear in the
  // expected text, so disk, sample and biosset add no lines, and the upper-case CRC of "second" is
  // expected in lower case.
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

// In the first sample the rom of size 0 is kept, while the nodump rom and the rom with only an md5
// give no line. Unknown attributes such as serial or header change nothing, and "Nothing kept"
// gives no line at all.
inline std::vector<DatSample> goodXmlDats() {
  // The rest of the cases expect the following. &#x1F600; becomes the four UTF-8 bytes F0 9F 98
  // 80. In attributes a tab, and a CR LF as one unit, each become a single space ("G b c"), while
  // element text keeps an LF. Header text drops child elements and trims blanks, including a
  // trailing &#10;. A rom counts only as a direct child of a game under the root, so only "kept"
  // remains.
  return {
      {"logiqx file with extra header and game elements", fullHeaderDat,
       "Atari - 7800|Atari - 7800 (20240101)|20240101-000000\n"
       "Asteroids (USA) 16512 dfb93f40\n"
       "Demo 0 0a43d1c5\n"
       "Demo 131200 1c5a1082\n"},
      {"entities, character references and both quotes",
       // The rom's name is decoded after its game's: the game's must survive it.
       "<datafile><game name='Tom &amp; Jerry&apos;s \"Best\" &lt;1&gt;'>"
       "<rom name=\"Caf&#233; &quot;q&quot;\" size=\"1\" crc=\"1\"/></game>"
       "<game name=\"Caf&#233; Caf&#xE9; &#x1F600; &#xe9;&#65; &quot;q&quot; it's \xC3\xA9\">"
       "<rom name=\"r\" size=\"2\" crc=\"2\"/></game></datafile>",
       "||\nTom & Jerry's \"Best\" <1> 1 00000001\n"
       "Caf\xC3\xA9 Caf\xC3\xA9 \xF0\x9F\x98\x80 \xC3\xA9"
       "A \"q\" it's \xC3\xA9 2 00000002\n"},
      {"MAME-style DOCTYPE and machines", mameStyleDat(),
       "||\npacdemo 4096 c1e6ab10\nsecond 4096 1a6fb2d4\n"},
      {"byte-order mark, CR LF and namespace attributes on the root",
       "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
       "<datafile xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
       "xsi:schemaLocation=\"http://example.org/dat datafile.xsd\">\r\n"
       "\t<header>\r\n\t\t<name>CRLF\r\n name</name>\r\n\t</header>\r\n"
       "\t<game name=\"G\tb\r\nc\">\r\n\t\t<rom name=\"a\tb\r\nc\" size=\"2\" crc=\"2\"/>\r\n\t</game>\r\n"
       "</datafile>\r\n",
       "CRLF\n name||\nG b c 2 00000002\n"},
      {"header text: CDATA, trimmed blanks, entities, child elements passed over",
       "<datafile>\n  <header>\n    <name>\n      <![CDATA[Fish & <Chips>]]>\n    </name>\n"
       "    <description>A &amp; B <b>bold</b> end &#10;</description>\n    <version/>\n"
       "  </header>\n</datafile>\n",
       "Fish & <Chips>|A & B  end|\n"},
      {"roms count only as children of a game under the root",
       "<datafile>\n  <rom name=\"top\" size=\"3\" crc=\"3\"/>\n"
       "  <header><rom name=\"h\" size=\"4\" crc=\"4\"/></header>\n"
       "  <set><game name=\"inner\"><rom name=\"i\" size=\"5\" crc=\"5\"/></game></set>\n"
       "  <game name=\"G\"><part><rom name=\"deep\" size=\"9\" crc=\"9\"/></part>"
       "<rom name=\"kept\" size=\"1\" crc=\"1\"><extra/></rom></game>\n"
       "  <machine name=\"M\"/>\n</datafile>\n",
       "||\nG 1 00000001\n"},
      {"blanks inside tags, duplicates kept, CRC in either case",
       "<datafile\n><game name=\"D\" ><rom  name = \"r\" size= '10'\n  crc =\"AbCdEf01\" />"
       "<rom name=\"r\" size=\"10\" crc=\"abcdef01\"/></game ></datafile >",
       "||\nD 10 abcdef01\nD 10 abcdef01\n"},
      {"comments and processing instructions anywhere, an empty root",
       "<!-- before -->\n<?pi x?>\n<datafile/>\n<!-- after -->\n<?pi y?>\n", "||\n"},
  };
}

// ---- clrmamepro text ----

inline const char* const fullTextDat =
    "clrmamepro (\n"
    "\tname \"Atari - 7800\"\n"
    "\tdescription \"Atari - 7800 (20240101)\"\n"
    "\tversion 20240101\n"
    "\tauthor \"one, two\"\n"
    "\tcomment \"game ( rom\"\n"
    ")\n"
    "\n"
    "emulator (\n"
    "\tname \"x\"\n"
    "\textra ( nested ( deeper ) \"quoted )\" )\n"
    ")\n"
    "\n"
    "game (\n"
    "\tname \"Asteroids (USA)\"\n"
    "\tdescription \"Asteroids (USA)\"\n"
    "\tyear 1987\n"
    "\tdeveloper \"Atari\"\n"
    "\tgenre Shooter\n"
    "\trom ( name \"Asteroids (USA).a78\" size 16512 crc DFB93F40 md5 0123 sha1 abcd )\n"
    ")\n"
    "\n"
    "GAME (\n"
    "\tNAME \"Demo\"\n"
    "\trelease ( name \"Demo\" region EUR )\n"
    "\tROM ( NAME Demo.a78 SIZE 0 Crc 0a43d1c5 )\n"
    "\trom ( name \"nosize.a78\" crc 12345678 )\n"
    "\trom ( name \"md5only.a78\" size 1 md5 0123 )\n"
    "\trom ( name \"flagged.a78\" size 2 crc 2 flags baddump )\n"
    "\trom ( name \"nodump.a78\" size 3 nodump )\n"
    "\trom ( name \"nested.a78\" size 8 crc 8 rom ( size 9 crc 9 ) )\n"
    ")\n"
    "machine ( name m rom ( name \"m.bin\" size 4 crc 4 ) )\n"
    "resource ( name r rom ( name \"r.bin\" size 5 crc 5 ) )\n"
    "game(name \"tight\"rom(name \"t.bin\" size 6 crc 6))\n"
    "game ( rom ( name \"before.bin\" size 7 crc 7 ) name \"named after\" )\n"
    "game ( name \"no roms\" )\n";

// The text format expects the following. Keywords match in any case (GAME, NAME, Crc), and machine
// and resource blocks count as games. The emulator block and its nested parentheses are skipped,
// and "game ( rom" inside quotes opens nothing. Roms without a size or CRC, and nodump roms, are
// dropped, but a baddump flag keeps its rom. A rom nested in a rom is ignored, and a name given
// after the rom still names its game.
inline std::vector<DatSample> goodTextDats() {
  // In these cases the size 18446744073709551615, the largest 64-bit unsigned value, must come
  // back unchanged. Quoted names keep their leading and trailing blanks, and an empty name leaves
  // the line starting with a space.
  return {
      {"header, skipped blocks and keys, every kind of game block", fullTextDat,
       "Atari - 7800|Atari - 7800 (20240101)|20240101\n"
       "Asteroids (USA) 16512 dfb93f40\n"
       "Demo 0 0a43d1c5\n"
       "Demo 2 00000002\n"
       "Demo 8 00000008\n"
       "m 4 00000004\n"
       "r 5 00000005\n"
       "tight 6 00000006\n"
       "named after 7 00000007\n"},
      {"byte-order mark and CR LF",
       "\xEF\xBB\xBF" "clrmamepro (\r\n\tname \"CRLF\"\r\n)\r\ngame (\r\n\tname \"g\"\r\n"
       "\trom ( name \"r\" size 1 crc 1 )\r\n)\r\n",
       "CRLF||\ng 1 00000001\n"},
      {"quoted values keep blanks, tabs, parentheses and UTF-8; duplicates kept",
       "game ( name \"  Caf\xC3\xA9 (\tx) \" rom ( name \"a b\" size 18446744073709551615 crc 0 )\n"
       "rom ( name \"a b\" size 18446744073709551615 crc 00000000 ) )",
       "||\n  Caf\xC3\xA9 (\tx)  18446744073709551615 00000000\n"
       "  Caf\xC3\xA9 (\tx)  18446744073709551615 00000000\n"},
      {"no header, empty values", "game ( name \"\" rom ( name \"\" size 1 crc 1 ) )",
       "||\n 1 00000001\n"},
  };
}
