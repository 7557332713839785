#include "core/run_state.h"

#include <cstring>

#include "core/text.h"
#include "platform/platform.h"

void setProgramDirFromPath(const char* executablePath, char (&folder)[programDirSize]) {
  char path[programDirSize];
  copyText(path, sizeof path, executablePath);
  // A separator in the first position does not count: such a path is kept
  // whole, like one without any.
  char* cut = nullptr;
  for (char* c = path + 1; *c != '\0'; ++c) {
    if (isPathSeparator(*c)) cut = c;
  }
  if (cut != nullptr) cut[1] = '\0';
  copyText(folder, sizeof folder, path);
  std::size_t length = std::strlen(folder);
  if (length == 0 || !isPathSeparator(folder[length - 1])) appendText(folder, sizeof folder, pathSeparator);
}
