// Win32 directory search and folder creation.
#include "platform.h"

#include <windows.h>

#include <cstring>

namespace {

DirEntry describe(const WIN32_FIND_DATAA& data) {
  DirEntry entry;
  entry.name = data.cFileName;
  entry.isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  entry.isHidden = (data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
  // Symbolic links and junctions name another file or folder; other reparse
  // points (cloud placeholders, deduplicated files) hold the file itself.
  entry.isLink = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
                 IsReparseTagNameSurrogate(data.dwReserved0);
  entry.size = (std::uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return entry;
}

bool isDotOrDotDot(const char* name) {
  return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

}  // namespace

bool listFolder(const char* folder, std::vector<DirEntry>* entries) {
  entries->clear();
  std::string pattern = folder == nullptr ? std::string() : folder;
  if (!pattern.empty() && !isPathSeparator(pattern.back())) pattern += pathSeparator;
  pattern += '*';
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA(pattern.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) {
    // The root of an empty drive has not even "." and "..".
    return GetLastError() == ERROR_FILE_NOT_FOUND;
  }
  // Any failure other than ERROR_NO_MORE_FILES ends the folder with what
  // was read so far, rather than repeating an entry.
  do {
    if (!isDotOrDotDot(data.cFileName)) entries->push_back(describe(data));
  } while (FindNextFileA(search, &data));
  FindClose(search);
  return true;
}

bool findEntry(const char* name, DirEntry* entry) {
  if (name == nullptr) return false;
  // A directory search finds nothing for "7800Ren\": the trailing separator
  // goes (an empty pattern folder gives such names). A root keeps it.
  std::string path = name;
  while (path.size() > 1 && isPathSeparator(path.back()) && path[path.size() - 2] != ':') path.pop_back();
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA(path.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return false;
  *entry = describe(data);
  FindClose(search);
  return true;
}

FolderResult createFolderAt(const char* path) {
  if (path == nullptr) return FolderResult::Failed;
  if (CreateDirectoryA(path, NULL)) return FolderResult::Created;
  DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS) return FolderResult::AlreadyExists;
  return error == 0 ? FolderResult::FailedWithoutCode : FolderResult::Failed;
}
