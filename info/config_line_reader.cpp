#include "info/config_line_reader.h"

#include <cstring>

namespace {

void skipRestOfLine(std::FILE* file) {
  int c;
  do {
    c = std::getc(file);
  } while (c != EOF && c != '\n');
}

}  // namespace

// Without the NUL rule, the bytes after a NUL would come back as the start
// of a new line, so one damaged line could turn into a pattern line.
bool readConfigLine(std::FILE* file, char* line) {
  // The filler shows whether fgets stored a line feed anywhere, also behind
  // a NUL byte that hides it from strlen.
  std::memset(line, 'x', configLineSize);
  if (std::fgets(line, configLineSize, file) == nullptr) return false;
  bool lineEnded = std::memchr(line, '\n', configLineSize) != nullptr;
  std::size_t length = std::strlen(line);
  if (!lineEnded && length < configPieceLength && !std::feof(file)) skipRestOfLine(file);
  if (length >= 2 && line[length - 2] == '\r' && line[length - 1] == '\n') {
    line[length - 2] = '\n';
    line[length - 1] = '\0';
  }
  return true;
}

