// The header audit ("audit6"): a walk of the folder and its sub-folders
// that judges every image's A78 header, lists the images with findings in
// 7800Headers.txt and touches no file.
#include <gtest/gtest.h>

#include <cstring>

#include "e2e_fixtures.h"
#include "support/zip_writer.h"

namespace {

// The image with a header nothing is wrong with: its title, its data's size
// and the end text written in.
std::string withCleanHeader(std::string image) {
  std::memcpy(&image[17], "Demo", 4);
  std::size_t data = image.size() - 128;
  for (int i = 0; i < 4; ++i) image[52 - i] = static_cast<char>((data >> (8 * i)) & 0xff);
  std::memcpy(&image[100], "ACTUAL CART DATA STARTS HERE", 28);
  return image;
}

TEST(HeaderAudit, ListsTheImagesWithFindingsAndTouchesNothing) {
  TestTree tree;
  std::string clean = withCleanHeader(colorImage);
  std::string pal = clean;
  pal[57] = 1;  // PAL, for an entry the table gives no TV system
  std::string wrongSize = clean;
  wrongSize[51] = 0x7f;
  writeFile(tree.work("clean.a78"), clean);
  writeFile(tree.work("sub/wrong size.a78"), wrongSize);
  writeFile(tree.work("sub/games.zip"), makeZip({{"bare.a78", sensoImage}, {"pal.a78", pal}}));
  RunResult r = tree.run({"audit6", "report"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  std::string sub = withSeparators("sub\\");
  EXPECT_EQ(readFile(tree.work("7800Headers.txt")),
            sub + "games.zip > bare.a78: title: empty; ROM size: field 0, data 32768; end text: missing\n" +
                sub + "wrong size.a78: ROM size: field 32512, data 16384\n" +
                "2 of 4 headered images have header findings\n");
  EXPECT_NE(r.out.find("2 of 4 headered images have header findings\n"), std::string::npos) << r.out;
  // Nothing moved, no list written.
  EXPECT_EQ(readBytes(tree.work("clean.a78")), clean);
  EXPECT_TRUE(fileExists(tree.work("sub/wrong size.a78")));
  EXPECT_FALSE(fileExists(tree.work("7800Ren")));
  EXPECT_FALSE(fileExists(tree.work("7800Miss.txt")));
  std::string report = readFile(tree.work("7800Report.csv"));
  EXPECT_NE(report.find("path,member,container,size,data_crc,file_crc,status,entry,action,header"),
            std::string::npos) << report;
  EXPECT_NE(report.find(",none,\"ROM size: field 32512, data 16384\""), std::string::npos) << report;
  EXPECT_NE(report.find("clean.a78,,plain,16512,"), std::string::npos) << report;
}

// A table entry that names its region brings the header's TV system into
// the audit; an audit run with no report number (audit9) stays as it was,
// walking nothing.
TEST(HeaderAudit, TheTvSystemAgainstTheDatAndOtherAuditWordsUnchanged) {
  TestTree tree;
  std::string image = withCleanHeader(colorImage);
  writeFile(tree.work("g.a78"), image);
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08x", crcOf(image, 128));
  writeFile(tree.work("x.dat"), std::string("<?xml version=\"1.0\"?>\n<datafile><header><name>X</name></header>\n"
                                            "<game name=\"Demo (Europe)\"><rom name=\"Demo (Europe).a78\" "
                                            "size=\"16384\" crc=\"") +
                                    crc + "\"/></game>\n</datafile>\n");
  RunResult r = tree.run({"audit6", "dat=x.dat"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(readFile(tree.work("7800Headers.txt")),
            "g.a78: TV type: NTSC, the table says PAL\n1 of 1 headered images have header findings\n");
  TestTree before;
  writeFile(before.work("g.a78"), image);
  RunResult none = before.run({"audit9"});
  EXPECT_EQ(none.exitCode, 0) << none.out;
  EXPECT_FALSE(fileExists(before.work("7800Headers.txt")));
  EXPECT_EQ(none.out.find("Scanning"), std::string::npos) << none.out;
}

}  // namespace
