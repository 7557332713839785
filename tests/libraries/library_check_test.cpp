// 7z archives made by outside tools, one per compression method, read back
// through libarchive by library_check, which also inflates through
// libdeflate. NUVO_LIBRARY_CHECK names another build of it (the Windows one,
// run with NUVO_RUNNER=wine), so the static libraries that the Windows
// program links meet the same archives. A test whose tool is not installed
// is skipped with a line saying which.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <sys/wait.h>

#include "support/program_runner.h"
#include "support/temp_folder.h"
#include "support/zip_samples.h"

namespace {

bool haveTool(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

struct CommandResult {
  std::string out;  // standard output and standard error
  int exitCode = -1;
};

CommandResult runCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char block[4096];
  std::size_t n;
  while ((n = std::fread(block, 1, sizeof block, pipe)) > 0) result.out.append(block, n);
  int status = pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (underRunner()) {
    std::string text;
    for (char c : result.out) {
      if (c != '\r') text += c;
    }
    result.out = text;
  }
  return result;
}

std::string checkerCommand() {
  const char* exe = std::getenv("NUVO_LIBRARY_CHECK");
  const char* runner = std::getenv("NUVO_RUNNER");
  return (runner != nullptr ? std::string(runner) + " " : "") + "'" + (exe != nullptr ? exe : NUVO_LIBRARY_CHECK) + "'";
}

// Machine code as BCJ2 sees it: calls and jumps (E8, E9) with relative
// targets between other bytes, so that its filter has work to do.
std::string callHeavyCode(std::size_t size) {
  std::string code = sampleBinary(size);
  for (std::size_t i = 0; i + 5 <= size; i += 11) {
    std::uint32_t target = static_cast<std::uint32_t>(0x1000 + (i * 37) % 0x4000 - i);
    code[i] = (i / 11) % 3 == 0 ? '\xE9' : '\xE8';
    for (int b = 0; b < 4; ++b) code[i + 1 + b] = static_cast<char>(target >> (8 * b));
  }
  return code;
}

const char* const memberNames = "game.a78,notes.txt,noise.bin,empty.dat";

// The originals, in TEMP/data; archives go to TEMP.
void writeOriginals(const TempFolder& temp) {
  makeFolder(temp / "data");
  std::string header(128, '\0');
  header.replace(1, 9, "ATARI7800");
  writeFile(temp / "data/game.a78", header + callHeavyCode(32768) + sampleText(16384));
  writeFile(temp / "data/notes.txt", sampleText(30000));
  writeFile(temp / "data/noise.bin", sampleBinary(8000));
  writeFile(temp / "data/empty.dat", "");
}

struct MethodCase {
  std::string archive;  // written to the parent of the data folder
  std::string command;  // run in the data folder
  std::string method;   // what 7-Zip's listing must show for it
};

std::vector<MethodCase> sevenZipCases(const std::string& tool) {
  const struct {
    const char* name;
    const char* switches;
    const char* method;
  } methods[] = {
      {"lzma2", "-m0=LZMA2", "LZMA2:"}, {"lzma", "-m0=LZMA", "LZMA:"},
      {"ppmd", "-m0=PPMd", "PPMD"},     {"bzip2", "-m0=BZip2", "BZip2"},
      {"deflate", "-m0=Deflate", "Deflate"}, {"bcj2", "-mf=BCJ2 -m0=LZMA", "BCJ2"},
  };
  std::vector<MethodCase> cases;
  for (const auto& m : methods) {
    std::string archive = std::string(m.name) + ".7z";
    cases.push_back({archive, tool + " a -t7z " + m.switches + " -bso0 -bsp0 ../" + archive + " .", m.method});
  }
  return cases;
}

// bsdtar writes 7z through libarchive itself: no BCJ2.
std::vector<MethodCase> bsdtarCases() {
  const char* const methods[][2] = {
      {"lzma2", "LZMA2:"}, {"lzma1", "LZMA:"}, {"ppmd", "PPMD"}, {"bzip2", "BZip2"}, {"deflate", "Deflate"},
  };
  std::vector<MethodCase> cases;
  for (const auto& m : methods) {
    std::string archive = std::string(m[0]) + ".7z";
    cases.push_back({archive, "bsdtar --format 7zip --options 7zip:compression=" + std::string(m[0]) + " -cf ../" +
                                  archive + " *",
                     m[1]});
  }
  return cases;
}

// Makes every archive of `cases` in a fresh folder, confirms with 7-Zip's
// listing (when there is a 7-Zip) that each really uses its method, and has
// library_check read them all in one run.
void checkTool(const std::vector<MethodCase>& cases) {
  TempFolder temp("nuvo-libcheck-");
  ASSERT_TRUE(temp.ok());
  writeOriginals(temp);
  std::string lister = haveTool("7zz") ? "7zz" : haveTool("7za") ? "7za" : "";
  std::string archives;
  for (const MethodCase& c : cases) {
    SCOPED_TRACE(c.archive);
    CommandResult made = runCommand("cd '" + (temp / "data") + "' && " + c.command);
    ASSERT_EQ(made.exitCode, 0) << c.command << "\n" << made.out;
    if (!lister.empty()) {
      CommandResult listing = runCommand(lister + " l -slt '" + (temp / c.archive) + "'");
      EXPECT_NE(listing.out.find("Method = " + c.method), std::string::npos)
          << c.command << " did not use " << c.method << ":\n" << listing.out;
    }
    archives += " " + c.archive;
  }
  CommandResult checked =
      runCommand("cd '" + temp.path() + "' && " + checkerCommand() + " data " + memberNames + archives);
  EXPECT_EQ(checked.exitCode, 0) << checked.out;
  for (const MethodCase& c : cases) {
    EXPECT_NE(checked.out.find(c.archive + ": ok\n"), std::string::npos) << c.archive << "\n" << checked.out;
  }
  EXPECT_NE(checked.out.find("libdeflate: inflated "), std::string::npos) << checked.out;
}

TEST(ArchiveLibraries, ReadEvery7zzMethod) {
  if (!haveTool("7zz")) GTEST_SKIP() << "7zz is not installed (package 7zip)";
  checkTool(sevenZipCases("7zz"));
}

TEST(ArchiveLibraries, ReadEvery7zaMethod) {
  if (!haveTool("7za")) GTEST_SKIP() << "7za is not installed (package p7zip-full)";
  checkTool(sevenZipCases("7za"));
}

TEST(ArchiveLibraries, ReadEveryBsdtarMethod) {
  if (!haveTool("bsdtar")) GTEST_SKIP() << "bsdtar is not installed (package libarchive-tools)";
  checkTool(bsdtarCases());
}

// The check itself must be able to fail: a member that no longer matches
// its original, and one the archive lacks, are named.
TEST(ArchiveLibraries, CheckNamesAChangedAndAMissingMember) {
  if (!haveTool("bsdtar")) GTEST_SKIP() << "bsdtar is not installed (package libarchive-tools)";
  TempFolder temp("nuvo-libcheck-");
  ASSERT_TRUE(temp.ok());
  writeOriginals(temp);
  ASSERT_EQ(runCommand("cd '" + (temp / "data") + "' && bsdtar --format 7zip -cf ../all.7z * && "
                       "bsdtar --format 7zip -cf ../some.7z game.a78 noise.bin").exitCode,
            0);
  std::string notes = readBytes(temp / "data/notes.txt");
  notes[1000] ^= 1;
  writeFile(temp / "data/notes.txt", notes);
  CommandResult checked =
      runCommand("cd '" + temp.path() + "' && " + checkerCommand() + " data " + memberNames + " all.7z some.7z");
  EXPECT_EQ(checked.exitCode, 1) << checked.out;
  EXPECT_NE(checked.out.find("all.7z: notes.txt: 30000 bytes differ"), std::string::npos) << checked.out;
  EXPECT_NE(checked.out.find("some.7z: empty.dat: missing"), std::string::npos) << checked.out;
}

}  // namespace
