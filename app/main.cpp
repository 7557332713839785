#include "app/driver.h"
#include "app/options.h"

int main(int argc, char** argv) {
  recordStartDir();
  bool parsed = parseOptions(argc, argv);
  Branch branch = chooseBranch(parsed);
  switch (branch) {
    case Branch::Usage: runUsageBranch(); break;
    case Branch::Conflict: runConflictBranch(); break;
    case Branch::Run: runModeBranch(); break;
  }
  shutDown();
  return exitStatus(branch);
}
