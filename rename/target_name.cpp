#include "rename/target_name.h"

#include "core/device_names.h"
#include "core/log.h"
#include "core/own_names.h"
#include "platform/platform.h"

namespace {

constexpr const char* tooLong = "too long";

bool onlyDotsAndBlanks(std::string_view name) {
  return name.find_first_not_of(". ") == std::string_view::npos;
}

bool holdsForbiddenByte(std::string_view name) {
  for (char c : name) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || std::string_view("/\\<>:\"|?*").find(c) != std::string_view::npos) return true;
  }
  return false;
}

// What every name of a target must not be, file or folder.
const char* unusablePart(std::string_view name) {
  if (name.size() > longestFileName) return tooLong;
  if (onlyDotsAndBlanks(name)) return "not a file name";
  if (windowsDeviceNameLength(name) != 0) return "a device name on Windows";
  if (isProgramOwnName(name)) return "a name the program uses itself";
  return nullptr;
}

// A pattern folder's names come from the user's own configuration and may
// hold what the system allows; they must still not climb out or be taken.
const char* unusableFolders(std::string_view folders) {
  while (!folders.empty()) {
    std::size_t end = 0;
    while (end < folders.size() && !isPathSeparator(folders[end])) ++end;
    // A lone separator (a pattern without a folder) names the folder itself.
    if (end > 0) {
      if (const char* why = unusablePart(folders.substr(0, end))) return why;
    }
    folders.remove_prefix(end < folders.size() ? end + 1 : end);
  }
  return nullptr;
}

}  // namespace

const char* unusableFileName(std::string_view name) {
  if (const char* why = unusablePart(name)) return why;
  return holdsForbiddenByte(name) ? "holding a character file names cannot hold" : nullptr;
}

const char* composeTarget(const char* folder, const char* subFolder, std::string_view name, std::string* path) {
  *path = folder;
  *path += subFolder;
  path->append(name.data(), name.size());
  if (const char* why = unusableFolders(subFolder)) return why;
  if (const char* why = unusableFileName(name)) return why;
  return path->size() < renamePathSize ? nullptr : tooLong;
}

void reportUnusableName(const char* fileName, const char* why) {
  logMessage("Cannot rename %s: the new name is %s ... skipping\n", fileName, why);
}
