#include "info/mess_export.h"

#include <cstring>
#include <initializer_list>

#include "core/log.h"
#include "core/text.h"

namespace {

constexpr std::size_t crcDigits = 8;
constexpr std::size_t messLineSize = 600;  // room for every field whole
constexpr const char* badDumpStatus = "Known Bad Dump";

struct MessLine {
  char crc[crcDigits + 1] = {};
  char name[256] = {};
  char year[8] = {};
  char status[256] = {};
};

/// Removes the text from `from` up to (not including) `end`.
void removeText(char* from, const char* end) {
  std::memmove(from, end, std::strlen(end) + 1);
}

char* findYearGroup(char* name) {
  if (char* group = std::strstr(name, "(19")) return group;
  for (const char* year : {"(2000)", "(2001)", "(2002)", "(2003)"}) {
    if (char* group = std::strstr(name, year)) return group;
  }
  return nullptr;
}

/// "(1988)" or a seven-character group such as "(1987-88)" moves to the
/// year, together with the blank in front of it.
void takeOutYear(MessLine* line) {
  char* group = findYearGroup(line->name);
  if (group == nullptr) return;
  std::size_t rest = std::strlen(group);
  std::size_t digits;
  if (rest > 5 && group[5] == ')') {
    digits = 4;
  } else if (rest > 8 && group[8] == ')') {
    digits = 7;
  } else {
    return;
  }
  std::memcpy(line->year, group + 1, digits);
  line->year[digits] = '\0';
  char* from = group == line->name ? group : group - 1;
  removeText(from, group + digits + 2);
}

// A mark without its "]" is taken out to the end of the name: what follows
// an open mark belongs to it, and the line still gets its bad-dump status.
void takeOutBadDumpMark(char* name, char* mark) {
  const char* close = std::strchr(mark, ']');
  const char* end = close != nullptr ? close + 1 : mark + std::strlen(mark);
  char* from = (mark > name && mark[-1] == ' ') ? mark - 1 : mark;
  removeText(from, end);
}

// A note without its "}" runs to the end of the name.
void takeOutNote(MessLine* line, char* brace) {
  const char* note = brace + 1;
  std::size_t length = std::strcspn(note, "}");
  if (length >= sizeof line->status) length = sizeof line->status - 1;
  std::memcpy(line->status, note, length);
  line->status[length] = '\0';
  *brace = '\0';
}

void buildLine(const char* entryText, bool wholeNames, MessLine* line) {
  copyText(line->crc, sizeof line->crc, entryText);
  const char* name = std::strlen(entryText) > crcDigits ? entryText + crcDigits + 1 : "";
  copyText(line->name, sizeof line->name, name);
  if (char* angle = std::strchr(line->name, '<')) *angle = '\0';
  if (!wholeNames) takeOutYear(line);
  if (char* mark = std::strstr(line->name, "[b")) {
    copyText(line->status, sizeof line->status, badDumpStatus);
    if (!wholeNames) takeOutBadDumpMark(line->name, mark);
  } else if (char* brace = std::strchr(line->name, '{')) {
    takeOutNote(line, brace);
  }
}

// The entry as the built-in table writes it: CRC digits, a blank, the name.
void entryText(const RomTable& table, int entry, char* text, std::size_t size) {
  formatText(text, size, "%08lx %s", static_cast<unsigned long>(table.entryCrc(entry)), table.fullName(entry));
}

}  // namespace

void formatMessLine(const char* entryText, bool wholeNames, char* text, std::size_t size) {
  MessLine line;
  buildLine(entryText, wholeNames, &line);
  formatText(text, size, "%s= %s | %s | | %s%s\n", line.crc, line.name, line.year, line.status, "");
}

void exportMessCrcList(const RunOptions& options, const RomTable& table) {
  logMessage("# This MESS CRC file was generated from Pellowin's Nuvo databases (%s)\n", programVersion);
  logMessage("# Please keep this notice intact if editing this file\n");
  logMessage("# crc= Game Name | Year | Manufacturer | Emulation Status\n");
  logMessage("\n%s\n", "[a7800]");
  for (int entry = 0; entry < table.entryCount(); ++entry) {
    char text[messLineSize];
    entryText(table, entry, text, sizeof text);
    char line[messLineSize];
    formatMessLine(text, options.messWholeNames, line, sizeof line);
    logMessage("%s", line);
  }
}
