/*
 * Builds one changes-log line for a file: the new base name with the separator option applied, and
 * the old name cut by cutAtLastDot. An unchanged name is skipped unless changesLogAll is on. The
 * line goes to the console unless quiet, then is appended to the log file when that could be
 * opened; changesReverse puts the old half first.
 */
#include "rename/changes_log.h"

#include <cstdio>
#include <cstring>

#include "core/file_names.h"
#include "core/log.h"
#include "core/text.h"
#include "rename/name_options.h"

void logChange(const RunState& run, const char* fileName, const char* newBaseName) {
  const RunOptions& options = run.options;
  if (!options.changesLog) return;
  char newText[nameBufferSize];
  copyText(newText, sizeof newText, newBaseName);
  if (options.separatorGiven) applySeparator(newText, options);
  char oldText[520];
  copyText(oldText, sizeof oldText, fileName);
  oldText[cutAtLastDot(oldText)] = '\0';
  if (!options.changesLogAll && std::strcmp(oldText, newText) == 0) return;

  FILE* file = openOutputFile(run.folders, "7800Log", "a");
  char oldHalf[540], newHalf[280], line[840];
  formatText(oldHalf, sizeof oldHalf, "Old: \"%s\"", oldText);
  formatText(newHalf, sizeof newHalf, "New: \"%s\"", newText);
  if (options.changesReverse) {
    formatText(line, sizeof line, "%s  %s\n", oldHalf, newHalf);
  } else {
    formatText(line, sizeof line, "%s  %s\n", newHalf, oldHalf);
  }
  // Straight to the console, as plain text: not a message-log line.
  if (!options.quiet) writeToConsole(line);
  // The console has already had the line, even when the log file could not be opened.
  if (file != nullptr) {
    std::fputs(line, file);
    closeOutputFile(file, run.folders, "7800Log");
  }
}
