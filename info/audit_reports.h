// The audit run mode: reports over the built-in table and the info
// configuration, written through logMessage. No folder is walked and no file
// is touched.
#pragma once

#include "core/run_options.h"
#include "info/info_file.h"
#include "romdb/rom_table.h"

/// Prints the reports whose flags (auditReport1 to auditReport5) are on,
/// always in the order 1 to 5: display names too long for Joliet, entries
/// no pattern matches, unbalanced parentheses, unbalanced square brackets,
/// and the matches per pattern. The report of unmatched entries reads
/// `infoFolder`'s NuvoInfo.cfg once more when `config` could not be loaded.
void runAudits(const RunOptions& options, const char* infoFolder, const InfoConfig& config,
               const RomTable& table);

/// Logs every bracket group of the name on a line of its own, brackets
/// included (nothing when quiet), and returns the depth left at its end:
/// 0 when the brackets balance. A closing bracket without an opening one
/// logs only a line end and leaves the depth negative.
int printBracketGroups(const char* name, char open, char close, bool quiet);
