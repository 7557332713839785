#include "core/file_names.h"

#include <cstring>

#include "core/ascii.h"

namespace {

bool endsWithSegment(const char* name, std::size_t nameLength, const char* segment, std::size_t length) {
  if (length == 1) return true;  // a lone "." matches every name
  if (nameLength < length) return false;
  return asciiEqualIgnoringCase(name + nameLength - length, segment, length);
}

}  // namespace

bool hasExtension(const char* list, const char* name) {
  std::size_t nameLength = std::strlen(name);
  const char* segment = list;
  while (*segment != '\0') {
    // A segment runs from a dot to the next dot or the end of the list.
    const char* end = std::strchr(segment + 1, '.');
    std::size_t length = end ? std::size_t(end - segment) : std::strlen(segment);
    if (endsWithSegment(name, nameLength, segment, length)) return true;
    segment += length;
  }
  return false;
}

std::size_t cutAtLastDot(const char* name) {
  const char* dot = std::strrchr(name, '.');
  if (dot == nullptr || dot == name) return std::strlen(name);
  return std::size_t(dot - name);
}

const char* extensionOf(const char* name) {
  std::size_t cut = cutAtLastDot(name);
  return name[cut] == '\0' ? "." : name + cut;
}

