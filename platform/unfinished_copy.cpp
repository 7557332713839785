// Temporary names of copies across file systems: one shape, made and
// recognised here, so that the walk can tell a leftover from a user's file.
#include "unfinished_copy.h"

#include <cstring>

#include "platform.h"

namespace {

constexpr const char* copyPrefix = "~Nuvo7800-copy-";
constexpr const char* copySuffix = ".part";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string unfinishedCopyName(unsigned long process, unsigned counter) {
  return copyPrefix + std::to_string(process) + "-" + std::to_string(counter) + copySuffix;
}

std::string folderPartOf(const std::string& path) {
  for (std::size_t end = path.size(); end > 0; --end) {
    if (isPathSeparator(path[end - 1])) return path.substr(0, end);
  }
  return std::string();
}

// Exactly the shape made above, so that no user's file is ever taken for one.
bool isUnfinishedCopyName(const char* name) {
  std::size_t prefix = std::strlen(copyPrefix), suffix = std::strlen(copySuffix);
  std::size_t length = std::strlen(name);
  if (length <= prefix + suffix || std::strncmp(name, copyPrefix, prefix) != 0) return false;
  if (std::strcmp(name + length - suffix, copySuffix) != 0) return false;
  const char* numbers = name + prefix;
  const char* end = name + length - suffix;
  if (!isDigit(*numbers) || !isDigit(end[-1])) return false;
  for (const char* p = numbers; p < end; ++p) {
    if (!isDigit(*p) && *p != '-') return false;
  }
  return true;
}
