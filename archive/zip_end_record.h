// The end-of-central-directory search of the ZIP reader.
#pragma once

#include "archive/zip_reader.h"

/// Finds the record nearest the end of the open file (archive->file, with
/// archive->fileLength set), keeps its bytes up to the end of the file in
/// archive->endBytes and parses them into archive->end. False when no
/// record lies within the last 131072 bytes or a seek, read or allocation
/// fails. Reports nothing.
bool zipFindEndRecord(ZipArchive* archive);
