/*
 * Writes the per-file report as a header line, then one CR LF line for each FileRow. Text fields
 * are quoted through csvField, and the file is staged so that a failed write keeps the previous
 * report.
 */
#include "scan/report_csv.h"

#include <cstdio>

#include "core/log.h"
#include "core/staged_file.h"

namespace {

constexpr const char* reportName = "7800Report.csv";

// Eight zero-padded lower-case hex digits, so 0x1a2b becomes 00001a2b; the field is empty when the
// row has no such CRC.
std::string crcField(bool has, std::uint32_t crc) {
  if (!has) return "";
  char text[9];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(crc));
  return text;
}

// Where the run left a file as it was: the words for why.
std::string actionOf(const FileRow& row, const RunOptions& options) {
  // An action the source set always wins. Otherwise Known and Duplicate images read "counted" in
  // list runs and "logged" in scan runs, and everything else reads "none".
  if (!row.action.empty()) return row.action;
  bool known = row.status == FileStatus::Known || row.status == FileStatus::Duplicate;
  if (known && options.list) return "counted";
  if (known && options.scan) return "logged";
  return "none";
}

std::string line(const FileRow& row, const RunOptions& options) {
  std::string text = csvField(row.path) + "," + csvField(row.member) + "," + csvField(row.container) + ",";
  if (row.hasSize) text += std::to_string(row.size);
  text += "," + crcField(row.hasDataCrc, row.dataCrc) + "," + crcField(row.hasWholeCrc, row.wholeCrc) + ",";
  text += csvField(statusWord(row.status)) + "," + csvField(row.entry) + "," + csvField(actionOf(row, options));
  // The sha1 and md5 texts go in unquoted, exactly as they stand.
  text += "," + csvField(row.headerFindings) + "," + row.sha1 + "," + row.md5;
  return text + "\r\n";
}

}  // namespace

std::string csvField(const std::string& text) {
  // For example, a"b becomes "a""b" inside outer quotes; text without a comma, quote, CR or LF
  // comes back unchanged.
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

void writeReport(RunState& run, const FileRecord& record) {
  StagedFile staged;
  // Binary: the line ends are CR LF on every system, as the format has them.
  if (!openStagedFile(run.folders, reportName, "wb", &staged)) {
    logMessage("Cannot write %s, keeping the old file\n", outputPathOf(run.folders, reportName).c_str());
    run.failed = true;
    return;
  }
  std::fputs(reportHeader, staged.file);
  std::fputs("\r\n", staged.file);
  for (const FileRow& row : record.rows()) {
    std::string text = line(row, run.options);
    std::fwrite(text.data(), 1, text.size(), staged.file);
  }
  if (!commitStagedFile(&staged)) run.failed = true;
}
