// The folders named by the info patterns, created below the rename folder
// before the first file is placed with the dirs option.
#pragma once

#include "info/info_file.h"

/// Creates the rename folder and every distinct pattern folder (with the
/// folders that enclose it), announcing them two to a console line. Returns
/// 1 when all exist afterwards, 0 after the first failure.
int createDestinationFolders(const InfoConfig& config, bool quiet);
