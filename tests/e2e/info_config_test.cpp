// NuvoInfo.cfg as the program reads it: a line longer than one piece of
// 254 characters is reported as too long, and its rest is a line of its own.
#include <gtest/gtest.h>

#include <string>

#include "e2e_fixtures.h"

namespace {

TEST(InfoConfig, LongLinesArriveInPiecesOf254Characters) {
  TestTree tree;
  std::string piece = "#" + std::string(253, 'y');
  writeFile(tree.bin("NuvoInfo.cfg"), "[A7800]\n" + piece + "EXT=.zz\n");
  RunResult r = tree.run({"scan"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("Line [" + piece + "] too long in .cfg file\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(withSeparators("Scanning .\\*.zz\n")), std::string::npos) << r.out;  // the rest set the extension
}

}  // namespace
