// The collection database "Nuvo7800.db" beside the executable: "NUVO", the
// version 10 as a big-endian 32-bit number, then one big-endian CRC-32 per
// owned entry in table order. It outlives runs and folders, and when it
// exists it wins over the Have list. A DAT run keeps its own database in the
// same folder, named after the DAT: version 11, each record the CRC-32 and
// the size, both big-endian 32-bit numbers.
#pragma once

#include <cstdio>

/// "Nuvo7800.db", or the DAT's database name in DAT runs: shared static text.
const char* databaseName();

/// The DAT's database: its base name (datTable().databaseBase) + ".db".
const char* datDatabaseName();

/// Marks the entries named in the database as owned (haveCount 1). False
/// when there is no usable database (NODB, missing, wrong magic/version).
bool readDatabase();

/// Writes the magic and the version.
void writeDatabaseHeader(FILE* file);

/// Writes one owned entry's record.
void writeDatabaseRecord(FILE* file, int index);

/// Makes databaseDir, with any missing parents, unless it exists. False,
/// after a message, when it cannot be made.
bool prepareDatabaseFolder();
