#include "scan/progress_line.h"

#include <cstdio>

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
  if (shown > lineWidth) shown = lineWidth;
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

void ProgressLine::summarize(const FileCounts& counts) {
  if (!shown_) return;
  clear();
  std::fflush(stdout);
  std::fprintf(stderr,
               "%llu files looked at: %llu images identified, %llu unknown, %llu damaged or unsupported, "
               "%llu moved or renamed, %llu duplicates\n",
               static_cast<unsigned long long>(counts.files), static_cast<unsigned long long>(counts.identified),
               static_cast<unsigned long long>(counts.unknown), static_cast<unsigned long long>(counts.failed),
               static_cast<unsigned long long>(counts.moved), static_cast<unsigned long long>(counts.duplicates));
}
