/*
 * Starts the program under test as a child process and either kills it after a chosen delay or
 * lets it finish. Both ways point its state at the tree's program folder through stateHomeSetting.
 * runAndKill forks and execs directly with a fixed environment and polls until the kill moment,
 * while runToEnd goes through the tree's own runner.
 */
#include "trial_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Everything the child needs is built before fork, which leaves only calls
// that are safe between fork and exec.
pid_t startProgram(const TestTree& tree, const std::vector<std::string>& words) {
  // Every launch truncates killed-run.txt, beside the work folder, so it holds only the latest
  // run's output.
  const std::string exe = tree.bin("nuvo7800"), work = tree.work(), out = tree.root() + "/killed-run.txt";
  const std::string home = "HOME=" + tree.home(), state = stateHomeSetting(tree);
  std::vector<const char*> argv = {exe.c_str()};
  for (const std::string& word : words) argv.push_back(word.c_str());
  argv.push_back(nullptr);
  // The child's environment is exactly these three settings; nothing is inherited from the trial
  // process.
  const char* envp[] = {home.c_str(), state.c_str(), "PATH=/usr/bin:/bin", nullptr};
  pid_t pid = fork();
  if (pid == 0) {
    int input = open("/dev/null", O_RDONLY);
    int output = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Exit status 127 marks a child that could not set itself up; a failed execve ends the same
    // way.
    if (input < 0 || output < 0 || chdir(work.c_str()) != 0) _exit(127);
    dup2(input, 0);
    dup2(output, 1);
    dup2(output, 2);
    execve(argv[0], const_cast<char**>(argv.data()), const_cast<char**>(envp));
    _exit(127);
  }
  return pid;
}

}  // namespace

KillOutcome runAndKill(const TestTree& tree, const std::vector<std::string>& words, double delay) {
  const Clock::time_point start = Clock::now();
  // A delay of 0.25 puts the kill 250 ms after start, which is taken before the fork.
  const Clock::time_point killAt = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(delay));
  pid_t pid = startProgram(tree, words);
  KillOutcome outcome;
  // A failed fork gives killed false and 0 seconds.
  if (pid < 0) return outcome;
  // Watches for an early end, so that a run shorter than the delay tells
  // how long it took.
  int status = 0;
  while (Clock::now() < killAt) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      outcome.seconds = secondsSince(start);
      return outcome;
    }
    // Each sleep lasts at most 1 ms and never passes killAt.
    std::this_thread::sleep_for(std::min<Clock::duration>(std::chrono::milliseconds(1), killAt - Clock::now()));
  }
  kill(pid, SIGKILL);
  outcome.seconds = secondsSince(start);
  waitpid(pid, &status, 0);
  // A child that ended on its own between the last poll and the kill leaves killed false.
  outcome.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  return outcome;
}

double runToEnd(const TestTree& tree, const std::vector<std::string>& words) {
  const Clock::time_point start = Clock::now();
  RunSetup setup;
  setup.environment = {stateHomeSetting(tree)};
  tree.run(words, setup);
  return secondsSince(start);
}

std::string stateHomeSetting(const TestTree& tree) { return "NUVO7800_HOME=" + tree.bin(); }
