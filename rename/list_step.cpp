#include "rename/list_step.h"

#include "rename/changes_log.h"

void ListStep::take(const IdentifiedImage& image) {
  int entry = image.entry;
  if (entry < 0) return;
  logChange(run_, image.source.fileName, table_.displayName(entry));
  // A second copy in one run is a duplicate.
  if (table_.runCount(entry) > 0) record_.status(FileStatus::Duplicate);
  for (int owned : image.entries) table_.countFound(owned);
}
