// What the user has and lacks: the Have list (also the memory of ownership
// when there is no database), the Miss list and the two Dupes lists, all in
// the start folder, entries always in table order.
#pragma once

#include <functional>

#include "core/run_state.h"
#include "core/staged_file.h"
#include "romdb/rom_table.h"

/// The line a DAT run's Have list carries after its heading: " DAT: " and
/// the DAT's database name, so that no other table takes ownership from it.
constexpr const char* haveListMarkPrefix = " DAT: ";

/// Marks owned entries from the collection database or, without one, from
/// the Have list, when that list was written for this table; then from the
/// journal an interrupted run left.
void loadOwnership(const RunState& run, RomTable& table);

/// Marks the entries the Have list names, when it was written for this
/// table.
void loadHaveList(const RunState& run, RomTable& table);

/// Writes "7800Miss.txt" into `staged` and logs its heading; the file is
/// committed with the Have list (writeHaveAndDatabase). One that cannot be
/// opened keeps the old file, says so and fails the run. Entries for which
/// `keptOut` holds are neither listed nor counted as missing; the heading
/// says how many they are.
void writeMissList(RunState& run, const RomTable& table, const std::function<bool(int entry)>& keptOut,
                   StagedFile* staged);

/// Writes the Have list, the collection database and the Dupes lists in one
/// pass over the table, and commits them with the staged Miss list, all
/// made durable in one step (a failed write keeps the old file, says so and
/// fails the run). Writes nothing but the Miss list when nothing is owned.
void writeHaveAndDatabase(RunState& run, const RomTable& table, StagedFile* missList);

