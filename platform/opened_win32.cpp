// Files and folders the walk opens itself on Win32, and moves that check
// first that a name still names what was read. Everything is opened with
// FILE_FLAG_OPEN_REPARSE_POINT, so a symbolic link or junction put in place
// of a listed name is seen as what it is and refused, never followed.
#include <atomic>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <string>

#include "platform.h"
#include "unfinished_copy.h"
#include "wide_text_win32.h"

RaceSeam raceSeam;

namespace {

struct WinFile {
  HANDLE handle = INVALID_HANDLE_VALUE;
  FILE* stream = nullptr;
};

// Symbolic links and junctions name another file or folder; other reparse
// points (cloud placeholders, deduplicated files) hold the file itself.
bool namesAnother(HANDLE handle, DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
  FILE_ATTRIBUTE_TAG_INFO tag;
  if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)) return true;
  return IsReparseTagNameSurrogate(tag.ReparseTag);
}

FileIdentity identityOf(const BY_HANDLE_FILE_INFORMATION& info) {
  FileIdentity identity;
  identity.volume = info.dwVolumeSerialNumber;
  identity.index = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  identity.size = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  identity.modified =
      static_cast<std::int64_t>((std::uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                info.ftLastWriteTime.dwLowDateTime);
  return identity;
}

HANDLE openNoFollow(const char* name, DWORD access, DWORD share, DWORD flags) {
  WideName path(name);
  if (!path) return INVALID_HANDLE_VALUE;
  return CreateFileW(path.get(), access, share, NULL, OPEN_EXISTING, flags | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
}

// A handle that reads the file and does not stand in the way of a rename
// or a removal by another program: the move checks identities instead.
constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

OpenResult openListedFile(const char* name, OpenedFile* file, std::string* reason) {
  *file = OpenedFile();
  HANDLE handle = openNoFollow(name, GENERIC_READ, shareAll, FILE_FLAG_SEQUENTIAL_SCAN);
  if (handle == INVALID_HANDLE_VALUE) {
    *reason = lastErrorText();
    return OpenResult::Failed;
  }
  BY_HANDLE_FILE_INFORMATION info;
  bool isFile = GetFileInformationByHandle(handle, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                !namesAnother(handle, info.dwFileAttributes) && GetFileType(handle) == FILE_TYPE_DISK;
  if (!isFile) {
    CloseHandle(handle);
    return OpenResult::NotAFile;
  }
  file->system = new WinFile{handle, nullptr};
  file->identity = identityOf(info);
  return OpenResult::Opened;
}

std::size_t readOpenedFile(OpenedFile* file, unsigned char* dest, std::size_t count) {
  auto* win = static_cast<WinFile*>(file->system);
  std::size_t got = 0;
  while (win != nullptr && got < count) {
    DWORD piece = count - got > 0x40000000 ? 0x40000000 : static_cast<DWORD>(count - got);
    DWORD read = 0;
    if (!ReadFile(win->handle, dest + got, piece, &read, NULL) || read == 0) break;
    got += read;
  }
  return got;
}

FILE* streamOfOpenedFile(OpenedFile* file) {
  auto* win = static_cast<WinFile*>(file->system);
  if (win == nullptr) return nullptr;
  if (win->stream == nullptr) {
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(win->handle), _O_RDONLY | _O_BINARY);
    if (fd >= 0) win->stream = _fdopen(fd, "rb");
  }
  return win->stream;
}

void closeOpenedFile(OpenedFile* file) {
  auto* win = static_cast<WinFile*>(file->system);
  if (win == nullptr) return;
  if (win->stream != nullptr) {
    std::fclose(win->stream);  // closes the handle too
  } else {
    CloseHandle(win->handle);
  }
  delete win;
  file->system = nullptr;
}

// The folder's handle is held without FILE_SHARE_DELETE while it is entered,
// so it can be neither renamed nor replaced until the walk stands in it.
bool openListedFolder(const DirEntry& entry, OpenedFolder* folder) {
  *folder = OpenedFolder();
  if (raceSeam.beforeEnteringFolder != nullptr) raceSeam.beforeEnteringFolder(entry.name.c_str());
  HANDLE handle = openNoFollow(entry.name.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               FILE_FLAG_BACKUP_SEMANTICS);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  bool ok = GetFileInformationByHandle(handle, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
            !namesAnother(handle, info.dwFileAttributes);
  if (!ok) {
    CloseHandle(handle);
    return false;
  }
  folder->system = handle;
  folder->name = entry.name;
  folder->mark.volume = info.dwVolumeSerialNumber;
  folder->mark.index = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

bool enterOpenedFolder(OpenedFolder* folder) {
  if (folder->system == nullptr || !enterFolder(folder->name.c_str())) return false;
  FolderMark here;
  return markCurrentFolder(&here) && here == folder->mark;
}

void closeOpenedFolder(OpenedFolder* folder) {
  if (folder->system == nullptr) return;
  CloseHandle(static_cast<HANDLE>(folder->system));
  folder->system = nullptr;
}

bool fileIdentityAt(const char* path, FileIdentity* identity) {
  HANDLE handle = openNoFollow(path, FILE_READ_ATTRIBUTES, shareAll, 0);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  bool read = GetFileInformationByHandle(handle, &info) != 0 && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  CloseHandle(handle);
  if (read) *identity = identityOf(info);
  return read;
}

bool sameFileAs(const char* path, const FileIdentity& expected) {
  HANDLE handle = openNoFollow(path, FILE_READ_ATTRIBUTES, shareAll, 0);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  bool same = GetFileInformationByHandle(handle, &info) && identityOf(info) == expected;
  CloseHandle(handle);
  return same;
}

// What arrived under the new name is what was read: the same file where a
// rename moved it, a copy of the same size and time where it crossed to
// another volume.
bool arrivedAs(const char* to, const FileIdentity& expected) {
  HANDLE handle = openNoFollow(to, FILE_READ_ATTRIBUTES, shareAll, 0);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  bool read = GetFileInformationByHandle(handle, &info) != 0;
  CloseHandle(handle);
  if (!read) return false;
  FileIdentity arrived = identityOf(info);
  if (arrived.volume == expected.volume) return arrived == expected;
  return arrived.size == expected.size && arrived.modified == expected.modified;
}

// The name is checked just before the move, and what the move took is
// checked after it: another program that exchanges two names in between
// gets its file back under the name it gave it.
MoveResult moveReadFile(const char* from, const char* to, const FileIdentity& expected, std::string* reason) {
  if (raceSeam.beforeMovingFile != nullptr) raceSeam.beforeMovingFile(from);
  if (!sameFileAs(from, expected)) return MoveResult::Changed;
  if (raceSeam.afterCheckingFile != nullptr) raceSeam.afterCheckingFile(from);
  MoveResult result = moveFile(from, to);
  if (result != MoveResult::Moved) {
    *reason = lastErrorText();
    return result;
  }
  if (arrivedAs(to, expected)) return MoveResult::Moved;
  moveFile(to, from);
  return MoveResult::Changed;
}

bool writeTemporaryBeside(const char* to, const unsigned char* data, std::size_t size, std::string* temporary,
                          std::string* reason) {
  if (changesForbidden()) {
    *reason = "nothing may be written";
    return false;
  }
  static std::atomic<unsigned> counter{0};  // packing threads take names too
  HANDLE out = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && out == INVALID_HANDLE_VALUE; ++attempt) {
    *temporary = folderPartOf(to) + unfinishedCopyName(GetCurrentProcessId(), counter++);
    WideName path(temporary->c_str());
    if (!path) break;
    out = CreateFileW(path.get(), GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
    if (out == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (out == INVALID_HANDLE_VALUE) {
    *reason = lastErrorText();
    return false;
  }
  std::size_t written = 0;
  while (written < size) {
    DWORD piece = size - written > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size - written);
    DWORD done = 0;
    if (!WriteFile(out, data + written, piece, &done, NULL) || done == 0) break;
    written += done;
  }
  bool whole = written == size;
  if (!whole) *reason = lastErrorText();
  whole = CloseHandle(out) && whole;
  if (!whole) DeleteFileW(WideName(temporary->c_str()).get());  // converted once already
  return whole;
}
