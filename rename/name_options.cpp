/*
 * Rewrites a base name in place for the target medium. Joliet drops every blank and keeps at most
 * 59 characters. FATX drops "+,;=", drops blanks only when the name is still over 38, and keeps at
 * most 38. Both first merge "][" groups, then cut out the middle. applyNameOptions applies them in
 * that order and then the separator, so only blanks that shortening kept get replaced or removed.
 */
#include "rename/name_options.h"

#include <cstring>

#include "core/ascii.h"
#include "core/text.h"

namespace {

// Head, marker and tail add up to the limit: 21 + 2 + 36 = 59, and 25 + 0 + 13 = 38.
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
  // Needs length >= tail, which holds because callers pass only a text longer than its limit.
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

std::string jolietName(const char* name) {
  char result[jolietLimit + 1];
  char work[nameBufferSize];
  copyText(work, sizeof work, name);
  removeChars(work, " ");
  shortenInto(result, sizeof result, work, jolietLimit, jolietHead, "..", jolietTail);
  return result;
}

std::string fatxName(const char* name) {
  char result[fatxLimit + 1];
  char work[nameBufferSize];
  copyText(work, sizeof work, name);
  removeChars(work, "+,;=");
  // A name that fits already keeps its blanks and brackets.
  if (std::strlen(work) > fatxLimit) removeChars(work, " ");
  shortenInto(result, sizeof result, work, fatxLimit, fatxHead, "", fatxTail);
  return result;
}

void applySeparator(char* name, const RunOptions& options) {
  if (options.noSeparator) {
    removeChars(name, " ");
    return;
  }
  for (char* c = name; *c != '\0'; ++c) {
    if (*c == ' ') *c = options.separatorChar;
  }
}

// Each search restarts at the front, so a pair formed by a removal is merged too; the move carries
// the terminator with it.
void mergeBracketGroups(char* text) {
  while (char* pair = std::strstr(text, "][")) std::memmove(pair, pair + 2, std::strlen(pair + 2) + 1);
}

std::string lowerCopy(const char* text) {
  std::string result(text);
  for (char& c : result) c = asciiLower(c);
  return result;
}

char* applyNameOptions(char* name, const RunOptions& options) {
  // The 60-character test is made on the name as given, blanks included.
  if (options.forceJoliet && std::strlen(name) > jolietStart) {
    copyText(name, nameBufferSize, jolietName(name).c_str());
  }
  if (options.forceXbox) copyText(name, nameBufferSize, fatxName(name).c_str());
  if (options.separatorGiven) applySeparator(name, options);
  return name;
}
