// Archives made by real ZIP tools from generated data: every member the
// reader lists must read back byte for byte as `unzip -p` gives it. A test
// whose tool is not installed is skipped with a line saying which.
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "archive/zip_reader.h"
#include "archive/zip_test_fixture.h"
#include "support/program_runner.h"

namespace {

bool haveTool(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string shellQuoted(const std::string& text) { return "'" + text + "'"; }

// Standard output of a shell command, as bytes.
std::string commandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char block[65536];
  std::size_t n;
  while ((n = std::fread(block, 1, sizeof block, pipe)) > 0) out.append(block, n);
  pclose(pipe);
  return out;
}

std::string imageData() {
  std::string image(128, '\0');
  image.replace(1, 9, "ATARI7800");
  return image + sampleText(20000) + sampleBinary(12000) + std::string(16000, '\xFF');
}

struct ToolCase {
  const char* what;
  const char* tool;
  const char* command;  // run in the data folder; writes ../out.zip
};

// The data folder holds game.a78, text.txt, noise.bin (incompressible, so
// most tools store it) and empty.dat.
const ToolCase toolCases[] = {
    {"zip level 1", "zip", "zip -q -1 ../out.zip *"},
    {"zip level 9", "zip", "zip -q -9 ../out.zip *"},
    {"zip stored", "zip", "zip -q -0 ../out.zip *"},
    {"zip with data descriptors", "zip", "zip -q -fd ../out.zip *"},
    {"zip from a pipe", "zip", "cat game.a78 | zip -q -fz- - - | cat > ../out.zip"},
    {"zip with a 5000-byte comment", "zip",
     "zip -q -9 ../out.zip * && for i in $(seq 50); do printf '%098d\\n' 0; done | zip -q -z ../out.zip"},
    {"python zipfile", "python3",
     "python3 -c \"import zipfile, glob\n"
     "with zipfile.ZipFile('../out.zip', 'w') as z:\n"
     "  for i, n in enumerate(sorted(glob.glob('*'))):\n"
     "    z.write(n, compress_type=zipfile.ZIP_DEFLATED if i % 2 else zipfile.ZIP_STORED)\n"
     "  z.write('text.txt', 'again.txt', compress_type=zipfile.ZIP_DEFLATED, compresslevel=1)\""},
    {"7-Zip fastest", "7zz", "7zz a -tzip -mx=1 -bso0 -bsp0 ../out.zip ."},
    {"7-Zip ultra", "7zz", "7zz a -tzip -mx=9 -bso0 -bsp0 ../out.zip ."},
    {"7-Zip stored", "7zz", "7zz a -tzip -mm=Copy -bso0 -bsp0 ../out.zip ."},
    {"bsdtar", "bsdtar", "bsdtar --format zip -cf ../out.zip *"},
    {"bsdtar stored", "bsdtar", "bsdtar --format zip --options zip:compression=store -cf ../out.zip *"},
};

class ZipToolsTest : public ZipTest, public testing::WithParamInterface<ToolCase> {
 protected:
  // Makes the data folder and the archive; false (test skipped) when the
  // tool is missing.
  std::string makeArchive(const ToolCase& c) {
    std::filesystem::create_directories(dir / "data");
    write("data/game.a78", imageData());
    write("data/text.txt", sampleText(150000));
    write("data/noise.bin", sampleBinary(40000));
    write("data/empty.dat", "");
    std::string command = "cd " + shellQuoted((dir / "data").string()) + " && " + c.command;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return pathOf("out.zip");
  }
};

TEST_P(ZipToolsTest, MembersMatchUnzip) {
  const ToolCase& c = GetParam();
  for (std::string tool : {std::string(c.tool), std::string("unzip")}) {
    if (!haveTool(tool)) GTEST_SKIP() << tool << " is not installed; skipping \"" << c.what << "\"";
  }
  std::string path = makeArchive(c);
  const std::string zip = readBytes(path);
  for (SourceKind kind : bothSourceKinds) {
    std::vector<ZipMemberRead> members = readAll(zip, kind);
    EXPECT_GE(members.size(), 1u);
    for (const ZipMemberRead& m : members) {
      SCOPED_TRACE(m.name + " from " + sourceKindName(kind));
      EXPECT_EQ(m.status, ZipStatus::Ok);
      std::string expected = commandOutput("unzip -p " + shellQuoted(path) + " " + shellQuoted(m.name));
      EXPECT_EQ(m.data.size(), expected.size());
      EXPECT_TRUE(m.data == expected);
    }
  }
  EXPECT_EQ(problems, "");
}

INSTANTIATE_TEST_SUITE_P(Tools, ZipToolsTest, testing::ValuesIn(toolCases),
                         [](const testing::TestParamInfo<ToolCase>& info) {
                           std::string name;
                           for (const char* p = info.param.what; *p != '\0'; ++p) {
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           }
                           return name;
                         });

// The comment must really push the end record past the first two windows.
TEST_F(ZipTest, InfoZipCommentLiesBeyondTwoWindows) {
  if (!haveTool("zip")) GTEST_SKIP() << "zip is not installed; skipping the comment check";
  write("a.txt", "a");
  std::string command = "cd " + shellQuoted(dir.string()) +
                        " && zip -q c.zip a.txt && for i in $(seq 50); do printf '%098d\\n' 0; done"
                        " | zip -q -z c.zip";
  ASSERT_EQ(std::system(command.c_str()), 0);
  TestSource bytes(SourceKind::Memory, readBytes(pathOf("c.zip")));
  ZipArchive* archive = nullptr;
  ASSERT_EQ(zipOpen(bytes.source(), &archive, nullptr), ZipStatus::Ok);
  EXPECT_GT(archive->end.commentLength, 4096 - 22);
  EXPECT_LE(archive->end.commentLength, 8192 - 22);
  zipClose(archive);
}

// Zipping a pipe's output without -fz- marks the member as needing version
// 4.5 (Zip64 in the local header), which this reader does not support.
TEST_F(ZipTest, InfoZipPipeWithZip64IsRefusedAsTooNew) {
  if (!haveTool("zip")) GTEST_SKIP() << "zip is not installed; skipping the Zip64 pipe check";
  write("a.txt", sampleText(5000));
  std::string command = "cd " + shellQuoted(dir.string()) + " && cat a.txt | zip -q - - | cat > p.zip";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::vector<ZipMemberRead> members = readAll(readBytes(pathOf("p.zip")), SourceKind::Memory);
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0].status, ZipStatus::Unsupported);
  EXPECT_EQ(problems, "Version too new\n");
}

}  // namespace
