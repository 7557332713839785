// The ownership a run records as it places images, appended to a journal
// beside the database ("Nuvo7800.db.journal"), so that a run killed before
// it writes its database loses nothing: the files it moved into the rename
// folder are never walked again by the next rename, and only the journal
// remembers them. The next run merges the journal; a run that writes its
// database removes it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "core/run_state.h"
#include "romdb/rom_table.h"

class OwnershipJournal {
 public:
  /// Records nothing in a run without a database (NODB, no folder).
  OwnershipJournal(const RunState& run, const RomTable& table)
      : run_(run), table_(table), parts_(static_cast<std::size_t>(table.partCount())) {}
  ~OwnershipJournal();
  OwnershipJournal(const OwnershipJournal&) = delete;
  OwnershipJournal& operator=(const OwnershipJournal&) = delete;

  /// Appends the entry's record, handed to the system at once: a killed
  /// run has written it.
  void record(int entry);

  /// Makes what was recorded durable (the walk calls it at each folder's
  /// end): only a lost machine could lose it then.
  void sync();

 private:
  // One journal per part of the table: each DAT's beside its database.
  struct PartJournal {
    FILE* file = nullptr;
    bool unusable = false;
    bool unsynced = false;
  };
  bool open(int index);

  const RunState& run_;
  const RomTable& table_;
  std::vector<PartJournal> parts_;
};

/// The journal's file name for the table's database.
std::string journalName(const RomTable& table);

/// Marks what the journal of an interrupted run names as owned, saying so.
void mergeJournal(const RunState& run, RomTable& table);

/// Removes the journal: the database now holds everything it said.
void removeJournal(const RunState& run, const RomTable& table);
