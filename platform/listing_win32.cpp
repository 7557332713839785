// Win32 directory search and folder creation.
#include "platform.h"

#include <windows.h>

#include <cwchar>

#include "wide_text_win32.h"

namespace {

// False for a name that is not valid UTF-16: the program could not name
// that entry back to the system, so it is not offered at all.
bool describe(const WIN32_FIND_DATAW& data, DirEntry* entry) {
  if (!utf8FromWide(data.cFileName, std::wcslen(data.cFileName), &entry->name)) return false;
  entry->isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  entry->isHidden = (data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
  // Symbolic links and junctions name another file or folder; other reparse
  // points (cloud placeholders, deduplicated files) hold the file itself.
  entry->isLink = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
                  IsReparseTagNameSurrogate(data.dwReserved0);
  entry->size = (std::uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return true;
}

bool isDotOrDotDot(const wchar_t* name) {
  return std::wcscmp(name, L".") == 0 || std::wcscmp(name, L"..") == 0;
}

}  // namespace

bool listFolder(const char* folder, std::vector<DirEntry>* entries) {
  entries->clear();
  std::string pattern = folder == nullptr ? std::string() : folder;
  if (!pattern.empty() && !isPathSeparator(pattern.back())) pattern += pathSeparator;
  pattern += '*';
  WideName widePattern(pattern.c_str());
  if (!widePattern) return false;
  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileW(widePattern.get(), &data);
  if (search == INVALID_HANDLE_VALUE) {
    // The root of an empty drive has not even "." and "..".
    return GetLastError() == ERROR_FILE_NOT_FOUND;
  }
  // Any failure other than ERROR_NO_MORE_FILES ends the folder with what
  // was read so far, rather than repeating an entry.
  do {
    DirEntry entry;
    if (!isDotOrDotDot(data.cFileName) && describe(data, &entry)) entries->push_back(entry);
  } while (FindNextFileW(search, &data));
  FindClose(search);
  return true;
}

bool findEntry(const char* name, DirEntry* entry) {
  if (name == nullptr) return false;
  // A directory search finds nothing for "7800Ren\": the trailing separator
  // goes (an empty pattern folder gives such names). A root keeps it.
  std::string path = name;
  while (path.size() > 1 && isPathSeparator(path.back()) && path[path.size() - 2] != ':') path.pop_back();
  WideName widePath(path.c_str());
  if (!widePath) return false;
  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileW(widePath.get(), &data);
  if (search == INVALID_HANDLE_VALUE) return false;
  DirEntry found;
  bool named = describe(data, &found);
  FindClose(search);
  if (named) *entry = found;
  return named;
}

FolderResult createFolderAt(const char* path) {
  WideName widePath(path);
  if (!widePath || changesForbidden()) return FolderResult::Failed;
  if (CreateDirectoryW(widePath.get(), NULL)) return FolderResult::Created;
  DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS) return FolderResult::AlreadyExists;
  return error == 0 ? FolderResult::FailedWithoutCode : FolderResult::Failed;
}

bool removeEmptyFolder(const char* path) {
  WideName widePath(path);
  return widePath && !changesForbidden() && RemoveDirectoryW(widePath.get()) != 0;
}

bool listEnteredFolder(OpenedFolder* folder, std::vector<DirEntry>* entries) {
  entries->clear();
  bool listed = folder->system != nullptr && listFolder(".", entries);
  closeOpenedFolder(folder);
  return listed;
}
