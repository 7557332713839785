// A DAT's SHA-1, MD5 and SHA-256 decide with the CRC-32: an image forged to
// an entry's CRC-32 and size (a few seconds' work, CRC-32 being linear) is
// not that entry, is said and reported, and is left where it is.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/rom_hashes.h"
#include "e2e_fixtures.h"

namespace {

// The genuine image and a forgery: other bytes, steered to the same data
// CRC-32 at the same size.
const std::string genuine = makeA78Image(16512, 0x5eed1234, 1);
const std::string forged = makeA78Image(16512, 0x5eed1234, 2);

std::string hexHash(const std::string& bytes, unsigned kind, std::size_t from) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data()) + from;
  return hashText(computeHashes(data, bytes.size() - from, kind), kind);
}

// The DAT of one game whose rom is the genuine image's data, with the
// hashes of `kinds` in the form the DAT writes (XML or clrmamepro text).
std::string datWith(unsigned kinds, bool xml) {
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08x", crcOf(genuine, 128));
  std::string hashes;
  for (auto [kind, word] : {std::pair{hashSha1, "sha1"}, {hashMd5, "md5"}, {hashSha256, "sha256"}}) {
    if ((kinds & kind) == 0) continue;
    std::string value = hexHash(genuine, kind, 128);
    hashes += xml ? std::string(" ") + word + "=\"" + value + "\"" : std::string(" ") + word + " " + value;
  }
  if (!xml) {
    return "clrmamepro ( name \"Set\" )\ngame ( name \"Game (USA)\" rom ( name \"Game (USA).a78\" size 16384 crc " +
           std::string(crc) + hashes + " ) )\n";
  }
  return std::string("<?xml version=\"1.0\"?>\n<datafile><header><name>Set</name></header>\n") +
         "<game name=\"Game (USA)\"><rom name=\"Game (USA).a78\" size=\"16384\" crc=\"" + crc + "\"" + hashes +
         "/></game>\n</datafile>\n";
}

TEST(DatHashes, AForgedCrcIsNotTheEntryWhenAHashSaysSo) {
  struct Case {
    unsigned kinds;
    bool xml;
    const char* differing;
  };
  for (const Case& c : {Case{hashSha1, true, "SHA-1"}, Case{hashSha1 | hashMd5, false, "SHA-1 and MD5"},
                        Case{hashSha256, true, "SHA-256"}}) {
    TestTree tree;
    writeFile(tree.work("forged.a78"), forged);
    writeFile(tree.work("real.a78"), genuine);
    writeFile(tree.work("set.dat"), datWith(c.kinds, c.xml));
    RunResult r = tree.run({"rename", "dat=set.dat", "report"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find(std::string("Hash mismatch: forged.a78 has the CRC-32 and size of Game (USA) but not its ") +
                         c.differing + " ... skipping\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(readBytes(tree.work("forged.a78")), forged);
    EXPECT_EQ(readBytes(tree.work("7800Ren/Game (USA).a78")), genuine);
    std::string report = readFile(tree.work("7800Report.csv"));
    EXPECT_NE(report.find("forged.a78,,plain,16512,"), std::string::npos) << report;
    EXPECT_NE(report.find(",hash mismatch,Game (USA),none,,"), std::string::npos) << report;
    if ((c.kinds & hashSha1) != 0) {
      EXPECT_NE(report.find(",none,," + hexHash(forged, hashSha1, 128) + "," + hexHash(forged, hashMd5, 128)),
                std::string::npos)
          << report;
    }
  }
}

// Without hashes the CRC-32 and size decide, as ever: the forgery passes,
// and nothing is hashed (the report's hash columns stay empty).
TEST(DatHashes, ADatOfCrcsAloneMatchesAsBefore) {
  TestTree tree;
  writeFile(tree.work("forged.a78"), forged);
  writeFile(tree.work("set.dat"), datWith(0, true));
  RunResult r = tree.run({"rename", "dat=set.dat", "report"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(r.out.find("Hash mismatch"), std::string::npos) << r.out;
  EXPECT_EQ(readBytes(tree.work("7800Ren/Game (USA).a78")), forged);
  std::string report = readFile(tree.work("7800Report.csv"));
  EXPECT_NE(report.find(",known,Game (USA),"), std::string::npos) << report;
  EXPECT_NE(report.find("Game (USA).a78,,,"), std::string::npos) << report;
}

// The fixdat of a list run lists the hashes the DAT gave the missing rom.
TEST(DatHashes, TheFixdatKeepsTheDatsHashes) {
  TestTree tree;
  writeFile(tree.work("forged.a78"), forged);
  writeFile(tree.work("set.dat"), datWith(hashSha1 | hashMd5 | hashSha256, true));
  RunResult r = tree.run({"list", "dat=set.dat", "fixdat"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  std::string fixdat = readFile(tree.work("7800Miss.dat"));
  EXPECT_NE(fixdat.find("md5=\"" + hexHash(genuine, hashMd5, 128) + "\" sha1=\"" + hexHash(genuine, hashSha1, 128) +
                        "\" sha256=\"" + hexHash(genuine, hashSha256, 128) + "\"/>"),
            std::string::npos)
      << fixdat;
}

// List and scan runs hash an image beside the walk while it reads the next
// file: what the hashes decide still comes out in file order. A forgery is
// the last file of a folder (a message of the next folder's file follows)
// and of the walk; a second genuine copy, identified late, is the duplicate.
TEST(DatHashes, ListAndScanRunsSayEveryImageInFileOrder) {
  for (const char* mode : {"listd", "scand"}) {
    TestTree tree;
    writeFile(tree.work("a/real.a78"), genuine);
    writeFile(tree.work("a/zforged.a78"), forged);
    writeFile(tree.work("b/junk.a78"), std::string(16512, '\x55'));
    writeFile(tree.work("b/real.a78"), genuine);
    writeFile(tree.work("b/zforged.a78"), forged);
    writeFile(tree.work("set.dat"), datWith(hashSha1, true));
    RunResult r = tree.run({mode, "dat=set.dat", "report"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::string mismatch = "Hash mismatch: zforged.a78 has the CRC-32 and size of Game (USA) but not its SHA-1 ... skipping\n";
    std::string walk = withSeparators("Scanning .\\a\\*.a78\n") + mismatch + withSeparators("Scanning .\\b\\*.a78\n") +
                       "NOT in Atari 7800 Format --> junk.a78\n" + mismatch;
    EXPECT_NE(r.out.find(walk), std::string::npos) << r.out;
    bool list = std::string(mode) == "listd";
    std::string action = list ? "counted" : "logged";
    std::string real = ",plain,16512,5eed1234,0ab524d9,";
    std::string realHashes = "," + hexHash(genuine, hashSha1, 128) + "," + hexHash(genuine, hashMd5, 128) + "\n";
    std::string forgedRow = ",plain,16512,5eed1234,0ab524d9,hash mismatch,Game (USA),none,," +
                            hexHash(forged, hashSha1, 128) + "," + hexHash(forged, hashMd5, 128) + "\n";
    std::string rows = "a\\real.a78," + real + "known,Game (USA)," + action + "," + realHashes + "a\\zforged.a78," +
                       forgedRow + "b\\junk.a78,,plain,16512,,,not an image,,none,,,\n" + "b\\real.a78," + real +
                       (list ? "duplicate" : "known") + ",Game (USA)," + action + "," + realHashes + "b\\zforged.a78," +
                       forgedRow;
    std::string report = readFile(tree.work("7800Report.csv"));
    report.erase(std::remove(report.begin(), report.end(), '\r'), report.end());
    EXPECT_NE(report.find(withSeparators(rows)), std::string::npos) << report;
    if (list) {
      EXPECT_NE(r.out.find("You have 1 of 1 known"), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("Game (USA) [2 copies]"), std::string::npos) << r.out;
    } else {
      std::string lines = scanLine(0x5eed1234, "real") + scanLine(0x5eed1234, "zforged");
      EXPECT_EQ(readFile(tree.work("7800Scan.txt")), lines + lines);
    }
  }
}

}  // namespace
