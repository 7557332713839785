/*
 * Checks the encoding choice, the UTF-8 validator and, through the whole reader, that Latin-1 and
 * Windows-1252 DATs come out as UTF-8 with their line numbers kept.
 */
#include "dat/dat_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "dat/dat_reader.h"
#include "dat/dat_test_support.h"

namespace {

// The bytes of a std::string as unsigned values, high bytes included, in the form the functions
// take.
std::vector<unsigned char> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

TEST(DatEncoding, TheDeclarationOrTheBytesSay) {
  // Each case pairs a DAT's opening bytes with the encoding expected; a declaration outranks valid
  // UTF-8 bytes, and bytes that fail validation outrank a UTF-8 declaration.
  const std::vector<std::pair<std::string, DatEncoding>> cases = {
      {"<?xml version=\"1.0\"?><d name=\"Caf\xC3\xA9\"/>", DatEncoding::utf8},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><d/>", DatEncoding::utf8},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><d name=\"Caf\xC3\xA9\"/>", DatEncoding::latin1},
      {"<?xml version='1.0' encoding='latin1' ?><d/>", DatEncoding::latin1},
      {"<?xml version=\"1.0\" encoding=\"windows-1252\"?><d/>", DatEncoding::windows1252},
      // No declaration, or one of UTF-8, over bytes that are no UTF-8.
      {"game ( name \"Caf\xE9\" )", DatEncoding::latin1},
      {"<?xml version=\"1.0\" encoding=\"utf-8\"?><d name=\"Caf\xE9\"/>", DatEncoding::latin1},
      // A byte-order mark means UTF-8; "encoding" outside the declaration is text.
      {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><d/>", DatEncoding::utf8},
      {"<d encoding=\"ISO-8859-1\"/>", DatEncoding::utf8},
  };
  for (const auto& [text, encoding] : cases) {
    std::vector<unsigned char> bytes = bytesOf(text);
    EXPECT_EQ(datEncodingOf(bytes.data(), bytes.size()), encoding) << text;
  }
}

TEST(DatEncoding, Utf8AsTheStandardHasIt) {
  // Each case pairs bytes with whether the validator must accept them; every refused one breaks a
  // different rule of the standard.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"plain", true},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},  // é € and one beyond the plane
      {"\xC3", false},                                // cut short
      {"\xC0\xAF", false},                            // overlong "/"
      {"\xE0\x80\xAF", false},                        // overlong again
      {"\xED\xA0\x80", false},                        // a surrogate
      {"\xF4\x90\x80\x80", false},                    // above U+10FFFF
      {"\xA9", false},                                // a lone continuation byte
  };
  for (const auto& [text, valid] : cases) {
    std::vector<unsigned char> bytes = bytesOf(text);
    EXPECT_EQ(isValidUtf8(bytes.data(), bytes.size()), valid) << text;
  }
}

// The names arrive in UTF-8, on their lines.
TEST(DatEncoding, Latin1DatsAreReadAsLatin1) {
  // The declaration makes the byte E9 Latin-1; appendUtf8 turns it into 0xC0 | 0xE9 >> 6 = C3 and
  // 0x80 | 0x29 = A9.
  DatResult declared = readDatText(readAny,
                                   "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                                   "<d><game name=\"Caf\xE9\"><rom name=\"r\" size=\"1\" crc=\"1\"/></game></d>");
  EXPECT_EQ(describeDat(declared.dat), "||\nCaf\xC3\xA9 1 00000001\n");
  // The text format has no declaration and its bytes fail validation, so it is read as Latin-1:
  // 0x80 keeps its own value and comes out as two bytes.
  DatResult text = readDatText(readAny, "game ( name \"Caf\xE9 \x80\" rom ( name r size 1 crc 1 ) )");
  EXPECT_EQ(describeDat(text.dat), "||\nCaf\xC3\xA9 \xC2\x80 1 00000001\n");
  // Under cp1252 the byte 0x80 is looked up in the Windows-1252 table, so it comes out as three
  // bytes rather than two.
  DatResult windows = readDatText(readAny,
                                  "<?xml version=\"1.0\" encoding=\"cp1252\"?>\n"
                                  "<d><game name=\"\x80\"><rom name=\"r\" size=\"1\" crc=\"1\"/></game></d>");
  EXPECT_EQ(describeDat(windows.dat), "||\n\xE2\x82\xAC 1 00000001\n");
  DatResult broken = readDatText(readAny, "<?xml version=\"1.0\" encoding=\"latin1\"?>\n\n<d><game name=\"\xE9></d>");
  EXPECT_EQ(describeError(broken).rfind("line 3: ", 0), 0u) << describeError(broken);
}

}  // namespace
