#include "app/run_state.h"

#include <cstring>

#include "app/text.h"

char startDir[startDirSize];
char programDir[programDirSize];
bool secondPassWanted = false;
bool markerOnlyPass = false;
std::atomic<bool> infoBoxOpen{false};

void setProgramDirFromPath(const char* executablePath) {
  char path[programDirSize];
  copyText(path, sizeof path, executablePath);
  // A backslash in the first position does not count: such a path is kept
  // whole, like one without any backslash.
  char* cut = std::strrchr(path, '\\');
  if (cut != nullptr && cut != path) cut[1] = '\0';
  copyText(programDir, sizeof programDir, path);
  std::size_t length = std::strlen(programDir);
  if (length == 0 || programDir[length - 1] != '\\') appendText(programDir, sizeof programDir, "\\");
}
