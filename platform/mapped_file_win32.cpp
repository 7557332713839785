// Win32 side of mapFile: a read-only view of the whole file.
#include <windows.h>

#include "platform.h"

bool mapFile(const char* path, std::size_t limit, MappedFile* file) {
  *file = MappedFile();
  if (path == nullptr) return false;
  HANDLE handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (handle == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  bool fits = GetFileType(handle) == FILE_TYPE_DISK && GetFileSizeEx(handle, &size) && size.QuadPart > 0 &&
              static_cast<unsigned long long>(size.QuadPart) <= limit;
  HANDLE mapping = fits ? CreateFileMappingA(handle, NULL, PAGE_READONLY, 0, 0, NULL) : NULL;
  CloseHandle(handle);  // the mapping keeps the file
  if (mapping == NULL) return false;
  void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  CloseHandle(mapping);  // and the view keeps the mapping
  if (view == NULL) return false;
  file->data = static_cast<const unsigned char*>(view);
  file->size = static_cast<std::size_t>(size.QuadPart);
  file->system = view;
  return true;
}

void unmapFile(MappedFile* file) {
  if (file->system != nullptr) UnmapViewOfFile(file->system);
  *file = MappedFile();
}
