/*
 * Gathers the header findings of each headered image the walk hands over and writes them to a
 * staged report, one line per image with its place, closed by a count. take must see every image
 * before writeReport, which reads the counter and lines take fills.
 */
#include "scan/header_audit.h"

#include <cstdio>

#include "core/a78_header.h"
#include "core/log.h"
#include "core/staged_file.h"

namespace {

constexpr const char* headersName = "7800Headers";

// Where the image is, as the report names it: an archive's member after
// its archive.
std::string placeOf(const FileRow& row) { return row.member.empty() ? row.path : row.path + " > " + row.member; }

}  // namespace

// Images without the header are not counted, so the closing count compares findings with headered
// images only.
void HeaderAuditStep::take(const IdentifiedImage& image) {
  if (!isHeaderedImage(image.data, image.size)) return;
  ++headered_;
  // A DAT's game name carries its regions; the built-in names theirs.
  TvSystem expected = image.entry >= 0 ? tvSystemOfName(table_.fullName(image.entry)) : TvSystem::Unstated;
  std::string findings = joinFindings(a78HeaderFindings(image.data, image.size, expected));
  if (findings.empty()) return;
  FileRow& row = record_.row();
  if (record_.keepsRows()) row.headerFindings = findings;
  // The line is kept even when the record keeps no rows, so the report never depends on rows.
  lines_.push_back(placeOf(row) + ": " + findings);
}

void HeaderAuditStep::writeReport(RunState& run) const {
  char count[96];
  std::snprintf(count, sizeof count, "%llu of %llu headered images have header findings\n",
                static_cast<unsigned long long>(lines_.size()), static_cast<unsigned long long>(headered_));
  StagedFile staged;
  if (!openStagedFile(run.folders, headersName, "w", &staged)) {
    logMessage("Cannot write %s, keeping the old file\n", outputPathOf(run.folders, headersName).c_str());
    run.failed = true;
    return;
  }
  for (const std::string& line : lines_) std::fprintf(staged.file, "%s\n", line.c_str());
  // The count closes the file after every line.
  std::fputs(count, staged.file);
  if (!commitStagedFile(&staged)) {
    run.failed = true;
    return;
  }
  logMessage("%s", count);
}
