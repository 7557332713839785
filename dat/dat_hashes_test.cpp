// The hashes a DAT gives its roms besides the CRC: read where well formed,
// passed over where not, and nothing kept for a DAT of CRCs alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dat/dat_test_support.h"
#include "dat/dat_text.h"
#include "dat/dat_xml.h"

namespace {

const std::string sha1 = "a9993e364706816aba3e25717850c26c9cd0d89d";
const std::string md5 = "900150983cd24fb0d6963f7d28e17f72";
const std::string sha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// Kinds per entry, and the SHA-1 of the first, as one line.
std::string describeHashes(const DatFile& dat) {
  std::string out;
  for (const RomHashes& h : dat.hashes) out += std::to_string(h.kinds) + " ";
  return out + (dat.hashes.empty() ? "" : hashText(dat.hashes[0], hashSha1));
}

// Three roms: SHA-1 and MD5; none; a SHA-1 a digit short (not given) and
// a SHA-256.
const std::string xml = "<datafile>\n<game name=\"g\">\n"
                        "<rom name=\"a\" size=\"1\" crc=\"1\" sha1=\"" + sha1 + "\" md5=\"" + md5 + "\"/>\n"
                        "<rom name=\"b\" size=\"2\" crc=\"2\"/>\n"
                        "<rom name=\"c\" size=\"3\" crc=\"3\" sha1=\"" + sha1.substr(1) + "\" sha256=\"" + sha256 +
                        "\"/>\n</game>\n</datafile>\n";
const std::string text = "game ( name g\n"
                         "rom ( name a size 1 crc 1 sha1 " + sha1 + " md5 " + md5.substr(0, 31) + "Z )\n"
                         "rom ( name b size 2 crc 2 sha1 ( x ) )\n"
                         "rom ( name c size 3 crc 3 sha256 " + sha256 + " ) )\n";

TEST(DatHashes, ReadWhereWellFormed) {
  DatResult fromXml = readDatText(readXml, xml);
  ASSERT_TRUE(fromXml.ok) << describeError(fromXml);
  EXPECT_EQ(describeHashes(fromXml.dat), "3 0 4 " + sha1);
  // A hash block or a malformed hash is passed over, as unknown keys are.
  DatResult fromText = readDatText(readTextDat, text);
  ASSERT_TRUE(fromText.ok) << describeError(fromText);
  EXPECT_EQ(describeHashes(fromText.dat), "1 0 4 " + sha1);
}

// Halves read apart and joined give the same hashes at the same entries.
TEST(DatHashes, EverySplitKeepsThemWithTheirEntries) {
  std::vector<unsigned char> bytes(xml.begin(), xml.end());
  for (std::size_t split = 0; split <= bytes.size(); ++split) {
    DatFile dat;
    DatError error;
    ASSERT_TRUE(readXmlDatSplitAt(bytes.data(), bytes.size(), split, &dat, &error)) << split;
    EXPECT_EQ(describeHashes(dat), "3 0 4 " + sha1) << split;
  }
}

TEST(DatHashes, NoneKeptForADatOfCrcsAlone) {
  DatResult result = readDatText(readXml, "<datafile><game name=\"g\"><rom name=\"a\" size=\"1\" crc=\"1\"/>"
                                          "<rom name=\"b\" size=\"1\" crc=\"2\" sha1=\"\"/></game></datafile>");
  ASSERT_TRUE(result.ok) << describeError(result);
  EXPECT_EQ(result.dat.entries.size(), 2u);
  EXPECT_TRUE(result.dat.hashes.empty());
}

}  // namespace
