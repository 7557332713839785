// Tidy runs whose packing threads are made slow or their disk false at the
// moment an archive is staged: whole runs inside the test process, through
// the packing seam.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/driver.h"
#include "platform/platform.h"
#include "rename/zip_job.h"
#include "romdb/builtin_table.h"
#include "support/a78_image.h"
#include "support/program_runner.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

class Packing : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root.ok());
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    setenv("NUVO7800_HOME", (fs::path(root.path()) / "state").c_str(), 1);
    fs::create_directories(work());
  }
  void TearDown() override {
    packingSeam = PackingSeam();
    EXPECT_EQ(chdir(previous), 0);
    unsetenv("NUVO7800_HOME");
  }
  fs::path work() const { return fs::path(root.path()) / "work"; }

  void run(std::vector<const char*> words) {
    ASSERT_EQ(chdir(work().c_str()), 0);
    words.insert(words.begin(), "nuvo7800");
    testing::internal::CaptureStdout();
    runProgram(static_cast<int>(words.size()), words.data());
    out = testing::internal::GetCapturedStdout();
  }

  TempFolder root{"nuvo-packing-"};
  char previous[PATH_MAX] = "";
  std::string out;
};

const std::string colorImage = makeA78Image(16512, knownEntryCrc(KnownRomTable[17]));
const std::string sensoImage = makeA78Image(16512, knownEntryCrc(KnownRomTable[105]));

// The staged archive of the Color Selector's image loses a byte of its
// data, as a failing disk would lose it: its member name stands stored.
void damageColorSelector(const char* staged) {
  std::string bytes = readBytes(staged);
  if (bytes.find("Color Selector") == std::string::npos) return;
  bytes[bytes.size() / 2] ^= 0x55;
  writeFile(staged, bytes);
}

TEST_F(Packing, AnArchiveThatDoesNotReadBackKeepsItsSource) {
  writeFile((work() / "a.a78").string(), colorImage);
  writeFile((work() / "b.a78").string(), sensoImage);
  packingSeam.afterWriting = damageColorSelector;
  run({"rename", "zip"});
  EXPECT_NE(out.find("the archive written does not read back as the image ... skipping"), std::string::npos) << out;
  EXPECT_EQ(readBytes((work() / "a.a78").string()), colorImage);
  EXPECT_FALSE(fs::exists(work() / "b.a78")) << out;
  // Nothing of the damaged archive is left, staged or placed.
  for (const auto& entry : fs::directory_iterator(work() / "7800Ren")) {
    std::string name = entry.path().filename().string();
    EXPECT_EQ(name.find("Color Selector"), std::string::npos) << name;
    EXPECT_FALSE(isUnfinishedCopyName(name.c_str())) << name;
  }
}

// Every fourth archive is slow to stage, so the packers finish out of turn
// across several batches; each file's messages still come in file order,
// and a packed source is gone only where its archive stands.
std::atomic<int> staged{0};
void slowEveryFourth(const char*) {
  if (++staged % 4 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

TEST_F(Packing, MessagesKeepTheFileOrderWhenPackersFinishOutOfTurn) {
  const int count = 200;
  auto name = [](int i) {
    char text[16];
    std::snprintf(text, sizeof text, "f%03d.a78", i);
    return std::string(text);
  };
  // Every fifth file is no image: its message is the walk's own, said
  // while the images before it may still be packing.
  for (int i = 0; i < count; ++i) {
    writeFile((work() / name(i)).string(), i % 5 == 4 ? "short" : (i % 2 == 0 ? colorImage : sensoImage));
  }
  staged = 0;
  packingSeam.afterWriting = slowEveryFourth;
  run({"rename", "zip"});
  std::size_t last = 0;
  for (int i = 3; i < count; ++i) {
    std::string expected = i % 5 == 4 ? "Unrecognized image size in " + name(i) : "(Original: " + name(i) + ")";
    std::size_t at = out.find(expected);
    ASSERT_NE(at, std::string::npos) << expected << "\n" << out;
    EXPECT_LT(last, at) << name(i) << " out of order";
    last = at;
    EXPECT_EQ(fs::exists(work() / name(i)), i % 5 == 4) << name(i);
  }
}

}  // namespace
