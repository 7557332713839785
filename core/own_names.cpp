#include "core/own_names.h"

#include <cstddef>
#include <string>

#include "core/ascii.h"

namespace {

std::string lowered(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = asciiLower(c);
  return result;
}

bool endsWith(const std::string& text, const char* tail) {
  std::string_view end(tail);
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Every text file the program writes or appends to, the way the start
// folder holds them, and the folders and settings it makes or reads there.
// The first twelve are the run's own outputs.
constexpr const char* ownNames[] = {
    "7800have.txt", "7800miss.txt", "7800dupesg.txt", "7800dupesl.txt", "7800scan.txt",   "7800log.txt",
    "7800msgs.txt", "nuvo_zip.txt", "nuvo_rar.txt",   "nuvo_7z.txt",    "7800report.csv", "7800miss.dat",
    "7800ren",      "7800dupes",    "nuvoinfo.cfg",   "_noscan.nuvo",   "_noscan.nuvo7800",
};
constexpr std::size_t outputNameCount = 12;

// The fixdats of a run of several DATs: "7800Miss (NAME).dat".
bool isFixDatOfSeveral(const std::string& lower) {
  return lower.rfind("7800miss (", 0) == 0 && endsWith(lower, ").dat");
}

}  // namespace

bool isProgramOwnName(std::string_view name) {
  std::string lower = lowered(name);
  for (const char* own : ownNames) {
    if (lower == own) return true;
  }
  if (isFixDatOfSeveral(lower)) return true;
  // Staged files ("7800Have.txt.tmp"), databases and their journals, parked
  // files, and the temporary names of copies and archives being written
  // ("~Nuvo7800-copy-...").
  if (endsWith(lower, ".tmp") || endsWith(lower, ".db") || endsWith(lower, ".db.journal")) return true;
  return lower.find("{nuvo}") != std::string::npos || lower.rfind("~nuvo7800-", 0) == 0;
}

bool isProgramOutputName(std::string_view name) {
  std::string lower = lowered(name);
  if (endsWith(lower, ".tmp")) lower.resize(lower.size() - 4);
  if (isFixDatOfSeveral(lower)) return true;
  for (std::size_t i = 0; i < outputNameCount; ++i) {
    if (lower == ownNames[i]) return true;
  }
  return false;
}
