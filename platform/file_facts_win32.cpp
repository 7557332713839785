// What a path names, and the system's words for a failure, on Win32.
#include <windows.h>

#include "platform.h"
#include "wide_text_win32.h"

bool fileFacts(const char* path, FileFacts* facts, std::string* reason) {
  WideName widePath(path);
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!widePath || !GetFileAttributesExW(widePath.get(), GetFileExInfoStandard, &data)) {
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

// The system's text in the user's language, as UTF-8 like every other text
// the program prints.
std::string lastErrorText() {
  DWORD error = GetLastError();
  wchar_t text[256];
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, error, 0, text,
                                sizeof text / sizeof text[0], NULL);
  // The system's text ends in a line end: the messages add their own.
  while (length > 0 && (text[length - 1] == L'\n' || text[length - 1] == L'\r' || text[length - 1] == L' ')) --length;
  std::string utf8;
  if (length == 0 || !utf8FromWide(text, length, &utf8)) return "error " + std::to_string(error);
  return utf8;
}
