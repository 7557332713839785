#include "move_posix.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

#include "test_scratch.h"

namespace {

// The three ways a file can be moved without replacing: moveFile itself
// (RENAME_NOREPLACE on this machine) and its two fallbacks, each on the
// same file system so that every one of them is exercised here.
struct Strategy {
  const char* name;
  std::function<MoveResult(const std::string&, const std::string&)> move;
};

const Strategy kStrategies[] = {
    {"rename", [](const std::string& a, const std::string& b) { return moveFile(a.c_str(), b.c_str()); }},
    {"link",
     [](const std::string& a, const std::string& b) {
       bool crossDevice = false;
       return moveByLink(a.c_str(), b.c_str(), &crossDevice);
     }},
    {"copy", [](const std::string& a, const std::string& b) { return moveByCopy(a.c_str(), b.c_str()); }},
};

void PrintTo(const Strategy& strategy, std::ostream* out) { *out << strategy.name; }

class MoveStrategyTest : public ::testing::TestWithParam<Strategy> {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.ok()); }
  MoveResult move(const std::string& from, const std::string& to) { return GetParam().move(from, to); }
  ScratchFolder dir_;
};

TEST_P(MoveStrategyTest, MovesDataAndRemovesSource) {
  putFile(dir_ / "a.a78", std::string(300000, 'x') + "end");  // more than one copy buffer
  EXPECT_EQ(move(dir_ / "a.a78", dir_ / "b.a78"), MoveResult::Moved);
  EXPECT_EQ(fileText(dir_ / "b.a78"), std::string(300000, 'x') + "end");
  EXPECT_EQ(fileText(dir_ / "a.a78"), "<missing>");
}

TEST_P(MoveStrategyTest, NeverReplacesAnythingAlreadyThere) {
  ASSERT_EQ(symlink("nowhere", (dir_ / "dangling").c_str()), 0);
  ASSERT_EQ(mkdir((dir_ / "folder").c_str(), 0755), 0);
  putFile(dir_ / "file", "old");
  for (const char* taken : {"file", "dangling", "folder"}) {
    putFile(dir_ / "src", "new");
    EXPECT_EQ(move(dir_ / "src", dir_ / taken), MoveResult::AlreadyExists) << taken;
    EXPECT_EQ(fileText(dir_ / "src"), "new") << taken;
  }
  EXPECT_EQ(fileText(dir_ / "file"), "old");
  char target[16] = {0};
  EXPECT_EQ(readlink((dir_ / "dangling").c_str(), target, sizeof target - 1), 7);
  EXPECT_STREQ(target, "nowhere");
}

TEST_P(MoveStrategyTest, MissingSourceOrTargetFolderFails) {
  EXPECT_EQ(move(dir_ / "missing", dir_ / "b"), MoveResult::Failed);
  EXPECT_EQ(fileText(dir_ / "b"), "<missing>");
  putFile(dir_ / "a", "a");
  EXPECT_EQ(move(dir_ / "a", dir_ / "nofolder/b"), MoveResult::Failed);
  EXPECT_EQ(fileText(dir_ / "a"), "a");
}

// Either folder read-only: the move is refused as access denied, and where
// the target was already written (link, copy) it is taken back.
TEST_P(MoveStrategyTest, ReadOnlyFolderIsAccessDeniedAndKeepsSource) {
  ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
  for (const char* readOnly : {"to", "from"}) {
    SCOPED_TRACE(readOnly);
    for (const char* folder : {"from", "to"}) {
      ASSERT_EQ(mkdir((dir_ / folder).c_str(), 0777), 0);
      ASSERT_EQ(chmod((dir_ / folder).c_str(), 0777), 0);  // past the umask
    }
    putFile(dir_ / "from/a", "data");
    // Writable for all, so that protected_hardlinks lets "nobody" link it.
    ASSERT_EQ(chmod((dir_ / "from/a").c_str(), 0666), 0);
    ASSERT_EQ(chmod((dir_ / readOnly).c_str(), 0555), 0);
    const Strategy& strategy = GetParam();
    int result = runUnprivileged([&] { return static_cast<int>(strategy.move(dir_ / "from/a", dir_ / "to/a")); });
    if (result < 0) GTEST_SKIP() << "running as root and cannot switch to an unprivileged user";
    EXPECT_EQ(result, static_cast<int>(MoveResult::AccessDenied));
    EXPECT_EQ(fileText(dir_ / "from/a"), "data");
    EXPECT_EQ(fileText(dir_ / "to/a"), "<missing>");
    std::filesystem::permissions(dir_ / readOnly, std::filesystem::perms::owner_all);
    std::filesystem::remove_all(dir_ / "from");
    std::filesystem::remove_all(dir_ / "to");
  }
}

// Two moves onto one name at the same moment: exactly one wins, the other
// is told the name is taken, and both files still exist.
TEST_P(MoveStrategyTest, RaceOntoOneNameHasOneWinnerAndLosesNothing) {
  for (int round = 0; round < 100; ++round) {
    putFile(dir_ / "a", "A");
    putFile(dir_ / "b", "B");
    std::atomic<int> ready(0);
    MoveResult results[2];
    auto racer = [&](int i, const std::string& from) {
      ready.fetch_add(1);
      while (ready.load() < 2) {
      }
      results[i] = move(from, dir_ / "target");
    };
    std::thread one(racer, 0, dir_ / "a"), two(racer, 1, dir_ / "b");
    one.join();
    two.join();
    int winner = results[0] == MoveResult::Moved ? 0 : 1;
    ASSERT_EQ(results[winner], MoveResult::Moved) << "round " << round;
    ASSERT_EQ(results[1 - winner], MoveResult::AlreadyExists) << "round " << round;
    ASSERT_EQ(fileText(dir_ / "target"), winner == 0 ? "A" : "B");
    ASSERT_EQ(fileText(dir_ / (winner == 0 ? "b" : "a")), winner == 0 ? "B" : "A");
    ASSERT_EQ(unlink((dir_ / "target").c_str()), 0);
    unlink((dir_ / "a").c_str());
    unlink((dir_ / "b").c_str());
  }
}

INSTANTIATE_TEST_SUITE_P(AllWays, MoveStrategyTest, ::testing::ValuesIn(kStrategies),
                         [](const ::testing::TestParamInfo<Strategy>& info) { return std::string(info.param.name); });

class MoveFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.ok()); }
  ScratchFolder dir_;
};

TEST_F(MoveFileTest, OwnNameSucceedsAndChangesNothing) {
  putFile(dir_ / "Game.a78", "data");
  ASSERT_EQ(mkdir((dir_ / "sub").c_str(), 0755), 0);
  ASSERT_EQ(link((dir_ / "Game.a78").c_str(), (dir_ / "hard").c_str()), 0);
  const std::string own = dir_ / "Game.a78";
  for (const std::string& to : {own, dir_ / ".\\Game.a78", dir_ / "sub\\..\\Game.a78", dir_ / "hard"}) {
    EXPECT_EQ(moveFile(own.c_str(), to.c_str()), MoveResult::Moved) << to;
    EXPECT_EQ(fileText(own), "data") << to;
  }
  EXPECT_EQ(fileText(dir_ / "hard"), "data");
}

TEST_F(MoveFileTest, TakesProgramPaths) {
  ASSERT_EQ(mkdir((dir_ / "7800Ren").c_str(), 0755), 0);
  putFile(dir_ / "Game.a78", "data");
  std::string from = dir_.path() + "\\Game.a78", to = dir_.path() + "\\7800Ren\\Known.a78";
  EXPECT_EQ(moveFile(from.c_str(), to.c_str()), MoveResult::Moved);
  EXPECT_EQ(fileText(dir_ / "7800Ren/Known.a78"), "data");
}

// /dev/shm (tmpfs) and the temporary folder are usually two file systems.
class CrossFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(here_.ok());
    struct stat a, b;
    if (!there_.ok() || stat(here_.path().c_str(), &a) != 0 || stat(there_.path().c_str(), &b) != 0 ||
        a.st_dev == b.st_dev)
      GTEST_SKIP() << "/dev/shm and " << here_.path() << " are not two file systems here";
  }
  ScratchFolder here_;
  ScratchFolder there_{"/dev/shm"};
};

TEST_F(CrossFileSystemTest, CopiesThenRemovesSourceKeepingModeAndTime) {
  putFile(here_ / "a", std::string(100000, 'q'));
  ASSERT_EQ(chmod((here_ / "a").c_str(), 0640), 0);
  const struct timespec times[2] = {{1000000000, 0}, {1200000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (here_ / "a").c_str(), times, 0), 0);

  EXPECT_EQ(moveFile((here_ / "a").c_str(), (there_ / "b").c_str()), MoveResult::Moved);
  EXPECT_EQ(fileText(there_ / "b"), std::string(100000, 'q'));
  EXPECT_EQ(fileText(here_ / "a"), "<missing>");
  struct stat st;
  ASSERT_EQ(stat((there_ / "b").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(st.st_mtim.tv_sec, 1200000000);
}

TEST_F(CrossFileSystemTest, CollisionKeepsBothFiles) {
  putFile(here_ / "a", "new");
  putFile(there_ / "b", "old");
  EXPECT_EQ(moveFile((here_ / "a").c_str(), (there_ / "b").c_str()), MoveResult::AlreadyExists);
  EXPECT_EQ(fileText(here_ / "a"), "new");
  EXPECT_EQ(fileText(there_ / "b"), "old");
}

TEST(MoveByCopyTest, FailedCopyRemovesPartialTargetAndKeepsSource) {
  ScratchFolder dir;
  ASSERT_TRUE(dir.ok());
  putFile(dir / "big", std::string(200000, 'z'));
  // A file size limit makes the copy's writes fail part-way.
  int result = runInChild([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit = {65536, 65536};
    setrlimit(RLIMIT_FSIZE, &limit);
    return static_cast<int>(moveByCopy((dir / "big").c_str(), (dir / "copy").c_str()));
  });
  EXPECT_EQ(result, static_cast<int>(MoveResult::Failed));
  EXPECT_EQ(fileText(dir / "copy"), "<missing>");
  EXPECT_EQ(fileText(dir / "big"), std::string(200000, 'z'));

  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0755), 0);  // only files are copied
  EXPECT_EQ(moveByCopy((dir / "folder").c_str(), (dir / "other").c_str()), MoveResult::Failed);
  EXPECT_EQ(fileText(dir / "other"), "<missing>");
}

}  // namespace
