// The per-file report "7800Report.csv" in the start folder: RFC 4180 CSV in
// UTF-8, a header row, then a row per file the walk looked at and per
// archive member, with the facts a script needs (where it is, what it is,
// what the run did with it). Staged like the Have list.
#pragma once

#include <string>

#include "core/run_state.h"
#include "scan/file_record.h"

/// The report's columns, in order.
constexpr const char* reportHeader = "path,member,container,size,data_crc,file_crc,status,entry,action,header,sha1,md5";

/// One field as CSV: quoted (its quotes doubled) when it holds a comma, a
/// quote, a CR or an LF.
std::string csvField(const std::string& text);

/// Writes the report of a walk; a write that fails keeps the old report,
/// says so and fails the run.
void writeReport(RunState& run, const FileRecord& record);
