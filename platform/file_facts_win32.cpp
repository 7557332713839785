// What a path names, and the system's words for a failure, on Win32.
#include <windows.h>

#include "platform.h"

bool fileFacts(const char* path, FileFacts* facts, std::string* reason) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (path == nullptr || !GetFileAttributesExA(path, GetFileExInfoStandard, &data)) {
    *reason = lastErrorText();
    return false;
  }
  DWORD attributes = data.dwFileAttributes;
  facts->kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Folder
                : (attributes & FILE_ATTRIBUTE_DEVICE) != 0  ? FileKind::Other
                                                              : FileKind::Regular;
  facts->size = (std::uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return true;
}

std::string lastErrorText() {
  DWORD error = GetLastError();
  char text[256];
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, error, 0, text,
                                sizeof text, NULL);
  // The system's text ends in a line end: the messages add their own.
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' ')) --length;
  if (length == 0) return "error " + std::to_string(error);
  return std::string(text, length);
}
