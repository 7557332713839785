// Durability for many new files at once. Windows has no call that flushes a
// volume without administrator rights, so each file is flushed alone.
#include <windows.h>

#include <string>
#include <vector>

#include "platform.h"
#include "wide_text_win32.h"

namespace {

std::string flushOne(const std::string& path) {
  WideName name(path.c_str());
  if (!name) return lastErrorText();
  HANDLE file = CreateFileW(name.get(), GENERIC_WRITE, 0, NULL, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
  if (file == INVALID_HANDLE_VALUE) return lastErrorText();
  std::string reason = FlushFileBuffers(file) ? "" : lastErrorText();
  CloseHandle(file);
  return reason;
}

}  // namespace

std::vector<std::string> makeFilesDurable(const std::vector<std::string>& paths) {
  std::vector<std::string> reasons;
  reasons.reserve(paths.size());
  for (const std::string& path : paths) reasons.push_back(flushOne(path));
  return reasons;
}

// Every move is written through (MOVEFILE_WRITE_THROUGH): a name is
// durable once its move returns.
std::vector<std::string> makeFoldersDurable(const std::vector<std::string>& folders) {
  return std::vector<std::string>(folders.size());
}
