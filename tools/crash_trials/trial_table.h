// The table a trial's runs identify images by, as the checks see it: the
// built-in one, or a DAT the trials write that lists the collection's known
// images. It tells which record an image owns in the table's database and
// journal, and reads those files.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "trial_collection.h"

struct TrialTable {
  std::string databaseName;  // beside the program
  unsigned char version = 10;
  bool recordsHoldSize = false;  // CRC-32 and data size (a DAT's), else CRC-32 only
  bool keepsUnknownRecords = false;  // carries over records it cannot judge (a DAT's)
  std::unordered_map<std::string, int> entryOfRecord;  // each entry's record, to its place in the table

  std::string journalName() const { return databaseName + ".journal"; }
  std::size_t recordSize() const { return recordsHoldSize ? 8 : 4; }

  /// The record a known image's file owns; empty for any other file.
  std::string recordOf(const TrialFile& file) const;

  /// A database of these records, in the order given.
  std::string databaseOf(const std::vector<std::string>& records) const;
};

/// "Nuvo7800.db": version 10, a CRC-32 per record, all 130 entries.
TrialTable builtInTrialTable();

/// A DAT named `setName` with one game for each entry and image size among
/// the collection's known copies (its rom the image's data behind the
/// header), written as XML into *datText; the table of its database.
TrialTable datTrialTable(const TrialCollection& collection, const std::string& setName, std::string* datText);

/// The records of a database or journal file, in its order. False when it
/// is not whole: a header that is not the table's, a part of a record at
/// the end. An empty file is a journal that was opened but never written.
bool readRecords(const std::string& bytes, const TrialTable& table, std::vector<std::string>* records);
