// The collection database of the table in use, in the database folder:
// "NUVO", the table's version as a big-endian 32-bit number, then one record
// per owned entry in table order. The built-in table's "Nuvo7800.db"
// (version 10) holds one CRC-32 per record; a DAT run keeps its own
// database in the same folder, named after the DAT (version 11, records of
// CRC-32 and size). It outlives runs and folders, and when it exists it
// wins over the Have list.
#pragma once

#include <cstdio>

#include "core/run_state.h"
#include "romdb/rom_table.h"

/// Marks the entries named in the database as owned. False when there is
/// no usable database (NODB, missing, wrong magic/version).
bool readDatabase(const RunState& run, RomTable& table);

/// Marks the entries a file of the database's layout names as owned (magic,
/// version, records), keeping what the table keeps of records it cannot
/// judge. False when it cannot be opened or its header is not the table's.
bool readOwnershipFile(const RunFolders& folders, const char* name, RomTable& table);

/// Writes the magic and the table's version.
void writeDatabaseHeader(FILE* file, const RomTable& table);

/// Writes one owned entry's record.
void writeDatabaseRecord(FILE* file, const RomTable& table, int entry);

/// Makes the database folder, with any missing parents, unless it exists.
/// False, after a message, when it cannot be made.
bool prepareDatabaseFolder(const RunFolders& folders);
