#include "core/run_state.h"

#include <cstring>

#include "core/text.h"
#include "platform/platform.h"

char startDir[startDirSize];
char programDir[programDirSize];
char infoFileDir[programDirSize];
char databaseDir[programDirSize];
bool secondPassWanted = false;
bool markerOnlyPass = false;
bool runFailed = false;
std::atomic<bool> infoBoxOpen{false};

void setProgramDirFromPath(const char* executablePath) {
  char path[programDirSize];
  copyText(path, sizeof path, executablePath);
  // A separator in the first position does not count: such a path is kept
  // whole, like one without any.
  char* cut = nullptr;
  for (char* c = path + 1; *c != '\0'; ++c) {
    if (isPathSeparator(*c)) cut = c;
  }
  if (cut != nullptr) cut[1] = '\0';
  copyText(programDir, sizeof programDir, path);
  std::size_t length = std::strlen(programDir);
  if (length == 0 || !isPathSeparator(programDir[length - 1])) {
    appendText(programDir, sizeof programDir, pathSeparator);
  }
}
