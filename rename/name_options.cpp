#include "rename/name_options.h"

#include <cstring>

#include "core/ascii.h"
#include "core/run_options.h"
#include "core/text.h"

namespace {

constexpr std::size_t jolietStart = 60, jolietLimit = 59, jolietHead = 21, jolietTail = 36;
constexpr std::size_t fatxLimit = 38, fatxHead = 25, fatxTail = 13;

void removeChars(char* text, const char* unwanted) {
  char* out = text;
  for (const char* in = text; *in != '\0'; ++in) {
    if (std::strchr(unwanted, *in) == nullptr) *out++ = *in;
  }
  *out = '\0';
}

// The first `head` and the last `tail` characters, joined by `marker`.
void keepEnds(char* out, std::size_t size, const char* text, std::size_t head, const char* marker,
              std::size_t tail) {
  std::size_t length = std::strlen(text);
  formatText(out, size, "%.*s%s%s", static_cast<int>(head), text, marker, text + length - tail);
}

// Merges bracket groups when the text is still too long, then keeps it
// whole if it fits, else its ends joined by `marker`.
void shortenInto(char* result, std::size_t size, char* work, std::size_t limit, std::size_t head,
                 const char* marker, std::size_t tail) {
  if (std::strlen(work) > limit) mergeBracketGroups(work);
  if (std::strlen(work) <= limit) {
    copyText(result, size, work);
  } else {
    keepEnds(result, size, work, head, marker, tail);
  }
}

}  // namespace

const char* jolietName(const char* name) {
  static char result[jolietLimit + 1];
  char work[nameBufferSize];
  copyText(work, sizeof work, name);
  removeChars(work, " ");
  shortenInto(result, sizeof result, work, jolietLimit, jolietHead, "..", jolietTail);
  return result;
}

const char* fatxName(const char* name) {
  static char result[fatxLimit + 1];
  char work[nameBufferSize];
  copyText(work, sizeof work, name);
  removeChars(work, "+,;=");
  // A name that fits already keeps its blanks and brackets.
  if (std::strlen(work) > fatxLimit) removeChars(work, " ");
  shortenInto(result, sizeof result, work, fatxLimit, fatxHead, "", fatxTail);
  return result;
}

void applySeparator(char* name) {
  if (runOptions.noSeparator) {
    removeChars(name, " ");
    return;
  }
  for (char* c = name; *c != '\0'; ++c) {
    if (*c == ' ') *c = runOptions.separatorChar;
  }
}

void mergeBracketGroups(char* text) {
  while (char* pair = std::strstr(text, "][")) std::memmove(pair, pair + 2, std::strlen(pair + 2) + 1);
}

const char* lowerCopy(const char* text) {
  static char result[nameBufferSize];
  copyText(result, sizeof result, text);
  for (char* c = result; *c != '\0'; ++c) *c = asciiLower(*c);
  return result;
}

char* applyNameOptions(char* name) {
  if (runOptions.forceJoliet && std::strlen(name) > jolietStart) copyText(name, nameBufferSize, jolietName(name));
  if (runOptions.forceXbox) copyText(name, nameBufferSize, fatxName(name));
  if (runOptions.separatorGiven) applySeparator(name);
  return name;
}
