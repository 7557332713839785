// The table in use as a CRC list in the text format the MESS emulator
// reads, written through logMessage (the user redirects standard output).
#pragma once

#include <cstddef>

#include "core/run_options.h"
#include "romdb/rom_table.h"

/// Writes the comment header, the "[a7800]" section line and one line per
/// entry in table order: "crc= name | year | | status". Unless
/// messWholeNames is on, the year group and a bad-dump mark are taken out
/// of the name; a "{...}" note always becomes the status.
void exportMessCrcList(const RunOptions& options, const RomTable& table);

/// The list line for one table text ("crc name"), line end included, cut to
/// fit `size`. A "[b" without its "]" is taken out to the end of the name;
/// a "{" without its "}" gives the rest of the name as the status.
void formatMessLine(const char* entryText, bool wholeNames, char* line, std::size_t size);
