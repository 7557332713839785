#include "platform.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The usage screen may wait for Enter only when a person can answer: both
// standard input and standard output must be terminals.
TEST(StandardStreams, TerminalsOnlyWhenBothAreTerminals) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) GTEST_SKIP() << "no pseudo-terminals here";
  int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  int null = open("/dev/null", O_RDWR);  // a character device, yet no terminal
  const struct {
    int input, output;
    bool terminals;
  } cases[] = {
      {terminal, terminal, true},  {pipeEnds[0], terminal, false}, {terminal, pipeEnds[1], false},
      {null, terminal, false},     {terminal, null, false},
  };
  constexpr int caseCount = sizeof cases / sizeof cases[0];
  bool seen[caseCount];
  std::fflush(stdout);
  int savedInput = dup(STDIN_FILENO), savedOutput = dup(STDOUT_FILENO);
  for (int i = 0; i < caseCount; ++i) {
    dup2(cases[i].input, STDIN_FILENO);
    dup2(cases[i].output, STDOUT_FILENO);
    seen[i] = standardStreamsAreTerminals();
  }
  dup2(savedInput, STDIN_FILENO);
  dup2(savedOutput, STDOUT_FILENO);
  for (int fd : {savedInput, savedOutput, null, pipeEnds[0], pipeEnds[1], terminal, master}) close(fd);
  for (int i = 0; i < caseCount; ++i) EXPECT_EQ(seen[i], cases[i].terminals) << "case " << i;
}

}  // namespace
