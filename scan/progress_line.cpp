#include "scan/progress_line.h"

#include <cstdio>
#include <string>

#include "platform/platform.h"

namespace {

// A terminal's narrowest common width: the line never wraps.
constexpr std::size_t lineWidth = 79;

}  // namespace

ProgressLine::ProgressLine(bool wanted) : shown_(wanted && standardErrorIsTerminal()) {
  start_ = steadyMilliseconds();
  if (shown_ && activeMessageLog() != nullptr) activeMessageLog()->setStatusLine(this);
}

ProgressLine::~ProgressLine() {
  clear();
  if (shown_ && activeMessageLog() != nullptr) activeMessageLog()->setStatusLine(nullptr);
}

void ProgressLine::update(const FileCounts& counts, const std::string& folder) {
  if (!shown_) return;
  std::uint64_t now = steadyMilliseconds();
  if (now - start_ < 1000 || now - last_ < 100) return;
  last_ = now;
  char text[lineWidth * 4];
  int length = std::snprintf(text, sizeof text, "%llu files, %llu images in %s",
                             static_cast<unsigned long long>(counts.files),
                             static_cast<unsigned long long>(counts.identified + counts.unknown), folder.c_str());
  std::size_t shown = length < 0 ? 0 : static_cast<std::size_t>(length);
  std::size_t columns = standardErrorColumns();
  std::size_t room = columns > 1 && columns - 1 < lineWidth ? columns - 1 : lineWidth;
  if (shown > room) shown = room;
  // Never cut inside a character of a name: back to where one begins. A
  // UTF-8 text never takes more columns than bytes, so the line still fits.
  while (shown > 0 && (static_cast<unsigned char>(text[shown]) & 0xC0) == 0x80) --shown;
  char line[2 * lineWidth + 2];
  std::snprintf(line, sizeof line, "\r%.*s%*s", static_cast<int>(shown), text,
                static_cast<int>(width_ > shown ? width_ - shown : 0), "");
  std::fflush(stdout);
  putText(line, stderr);  // a Windows console shows the folder's name as it is
  std::fflush(stderr);
  width_ = shown;
  drawn_ = true;
}

void ProgressLine::clear() {
  if (!drawn_) return;
  std::fprintf(stderr, "\r%*s\r", static_cast<int>(width_), "");
  std::fflush(stderr);
  drawn_ = false;
  width_ = 0;
}

std::string walkSummaryText(const FileCounts& counts, std::size_t columns) {
  auto number = [](std::uint64_t value) { return std::to_string(static_cast<unsigned long long>(value)); };
  const std::string parts[] = {
      number(counts.files) + " files looked at:",
      number(counts.identified) + " images identified,",
      number(counts.unknown) + " unknown,",
      number(counts.failed) + " damaged or unsupported,",
      number(counts.moved) + " moved or renamed,",
      number(counts.duplicates) + " duplicates",
  };
  std::string text, line;
  for (const std::string& part : parts) {
    if (!line.empty() && line.size() + 1 + part.size() > columns) {
      text += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + part;
  }
  return text + line + "\n";
}

void printWalkSummary(const FileCounts& counts, bool wanted) {
  if (!wanted || !standardErrorIsTerminal()) return;
  // The last column is left free: some terminals wrap at a line that fills it.
  std::size_t columns = standardErrorColumns();
  columns = columns > 1 ? columns - 1 : lineWidth;
  std::fflush(stdout);
  std::fputs(walkSummaryText(counts, columns).c_str(), stderr);
  std::fflush(stderr);
}
