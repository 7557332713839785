// The names the program itself gives files and folders in the places it
// writes to, or removes there: its lists, logs and reports, the files it
// stages them under, its databases, its configuration and no-scan markers,
// its rename and duplicates folders, temporary copies and parked "{Nuvo}"
// names. No image may ever be given one: the next run would overwrite it,
// read it as its own, or remove it.
#pragma once

#include <string_view>

/// True when `name` (one file or folder name, no path) is or looks like one
/// of the program's own, compared without regard to the case of A-Z, as a
/// Windows file system would.
bool isProgramOwnName(std::string_view name);

/// True when `name` is one of the files a run writes into its start folder
/// (its lists, logs, report and fixdat), or the staged form of one
/// ("7800Have.txt.tmp"), compared as isProgramOwnName compares.
bool isProgramOutputName(std::string_view name);
