#include "info/info_file.h"

#include <cstdio>
#include <cstring>

#include "core/ascii.h"
#include "core/log.h"
#include "core/run_state.h"
#include "core/text.h"
#include "info/config_line_reader.h"
#include "platform/platform.h"

namespace {

// A line of 253 characters or more, its line end counted, is too long, so a
// usable line holds 252 at most. A line longer than a piece is read in
// pieces of 254 characters: the first is reported as too long, the rest is
// classified as a line of its own.
constexpr std::size_t tooLongLength = 253;
static_assert(tooLongLength < configPieceLength, "a full piece must count as too long");

bool isPlainChar(char c) {
  unsigned char code = static_cast<unsigned char>(c);
  return code >= 32 && code <= 127;
}

/// Cuts text at its first character below code 32 or above code 127.
void cutAtControl(char* text) {
  while (*text != '\0' && isPlainChar(*text)) ++text;
  *text = '\0';
}

bool startsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

/// Inside the section, a bracketed word without a ":" ends it.
bool isSectionHeader(const char* line) {
  return line[0] == '[' && std::strchr(line + 1, ']') != nullptr &&
         std::strchr(line + 1, ':') == nullptr;
}

void setImageExtension(char* value, std::string* imageExtension) {
  cutAtControl(value);
  char extension[imageExtensionSize];
  if (value[0] == '.') {
    copyText(extension, sizeof extension, value);
  } else {
    formatText(extension, sizeof extension, ".%s", value);
  }
  *imageExtension = extension;
}

/// The fields after the folder: "extension;flags".
void parseExtensionAndFlags(char* fields, InfoPattern* record) {
  char* second = std::strchr(fields, ';');
  if (second != nullptr) {
    if (asciiUpper(second[1]) == 'N') record->inMissList = false;
    *second = '\0';
  }
  if (std::strlen(fields) >= infoExtensionSize) {
    logMessage("Extensions in .cfg file must be < 6 chars\n");
    return;
  }
  copyText(record->extension, sizeof record->extension, fields);
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

/// A component made of dots and blanks with two dots or more: Windows drops
/// trailing dots and blanks from names, so "..." or ".. " can mean "..".
bool isParentComponent(const char* start, const char* end) {
  int dots = 0;
  for (const char* p = start; p < end; ++p) {
    if (*p != '.' && *p != ' ') return false;
    dots += *p == '.';
  }
  return dots >= 2;
}

/// A folder text names a place below the rename folder: it must not start at
/// a root, a drive or a UNC share, nor climb out with "..". Both separators
/// count, since either works on Windows and "/" is the separator on POSIX.
bool staysBelowRenameFolder(const char* folder) {
  if (isSeparator(folder[0])) return false;
  if (asciiIsLetter(folder[0]) && folder[1] == ':') return false;
  const char* start = folder;
  for (const char* p = folder;; ++p) {
    if (*p != '\0' && !isSeparator(*p)) continue;
    if (isParentComponent(start, p)) return false;
    if (*p == '\0') return true;
    start = p + 1;
  }
}

/// Folder texts are written with "\"; they are kept with the system's
/// separator, so that the folders are made as named and the messages show
/// the system's paths (on POSIX "\" and "/" both separate). The text always
/// ends in the separator, which is appended when missing.
void storeWithSystemSeparator(char* folder) {
  for (char* c = folder; *c != '\0'; ++c) {
    if (*c == '\\') *c = pathSeparator[0];
  }
  std::size_t length = std::strlen(folder);
  if (length == 0 || folder[length - 1] != pathSeparator[0]) appendText(folder, infoTextSize, pathSeparator);
}

/// "pattern:folder;extension;flags" into a fresh record. The line is at most
/// 252 characters, so every field fits its buffer whole. False (and the
/// record untouched) when the folder text would lead out of the rename
/// folder.
bool parsePatternLine(char* line, InfoPattern* record) {
  char* colon = std::strchr(line, ':');
  *colon = '\0';
  char* folder = colon + 1;
  cutAtControl(folder);
  char* fields = std::strchr(folder, ';');
  if (fields != nullptr) *fields++ = '\0';
  if (!staysBelowRenameFolder(folder)) return false;
  copyText(record->pattern, sizeof record->pattern, line);
  if (fields != nullptr) parseExtensionAndFlags(fields, record);
  copyText(record->folder, sizeof record->folder, folder);
  storeWithSystemSeparator(record->folder);
  return true;
}

struct ReadState {
  const char* sectionTag;
  InfoConfig* config;
  bool inSection = false;
};

/// Classifies one line. False once the last pattern record has been filled.
bool handleLine(char* line, ReadState* state) {
  std::size_t length = std::strlen(line);
  if (length >= tooLongLength) {
    logMessage("Line [%s] too long in .cfg file\n", line);
    return true;
  }
  if (length <= 2 || line[0] == '#') return true;
  if (!state->inSection || isSectionHeader(line)) {
    state->inSection = startsWith(line, state->sectionTag);
  } else if (startsWith(line, "EXT=")) {
    setImageExtension(line + 4, &state->config->imageExtension);
    state->config->extensionGiven = true;
  } else if (std::strchr(line, ':') == nullptr) {
    logMessage("Cannot interpret \"%s\"\n", line);
  } else {
    char asRead[configLineSize];
    copyText(asRead, sizeof asRead, line);
    InfoPattern record;
    if (!parsePatternLine(line, &record)) {
      logMessage("Cannot interpret \"%s\"\n", asRead);
      return true;
    }
    std::vector<InfoPattern>& patterns = state->config->patterns;
    patterns.push_back(record);
    if (patterns.size() == maxInfoPatterns) {
      logMessage("Only %d patterns allowed!\n", maxInfoPatterns);
      return false;
    }
  }
  return true;
}

void readLines(FILE* file, ReadState* state) {
  char line[configLineSize];
  while (readConfigLine(file, line)) {
    if (!handleLine(line, state)) return;
  }
}

}  // namespace

const InfoPattern& InfoConfig::record(int index) const {
  static const InfoPattern empty;
  return index >= 0 && static_cast<std::size_t>(index) < patterns.size() ? patterns[static_cast<std::size_t>(index)]
                                                                         : empty;
}

InfoConfig readInfoFile(const char* folder, const char* sectionTag) {
  InfoConfig config;
  // Without a folder (reported once when the folders were worked out) the
  // defaults hold.
  if (folder[0] == '\0') return config;
  char path[programDirSize + 16];
  formatText(path, sizeof path, "%s%s", folder, infoFileName);
  FILE* file = openFile(path, "r");
  if (file == nullptr) {
    logMessage("Cannot open %s, Using Default Settings\n", path);
    return config;
  }
  ReadState state{sectionTag, &config};
  readLines(file, &state);
  std::fclose(file);
  config.loaded = true;
  return config;
}
