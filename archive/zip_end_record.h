// The end-of-central-directory search of the ZIP reader.
#pragma once

#include "archive/zip_reader.h"

/// Finds the record nearest the end of the archive's source and parses it
/// into archive->end. False when no record lies within the last 131072
/// bytes or a read or allocation fails. Reports nothing.
bool zipFindEndRecord(ZipArchive* archive);
