// What the user has and lacks: the Have list (also the memory of ownership
// when there is no database), the Miss list and the two Dupes lists, all in
// startDir, entries always in table order.
#pragma once

/// Marks owned entries from the collection database or, without one, from
/// the Have list.
void loadOwnership();

/// Fills the table's parallel arrays, then loads ownership.
void loadCollection();

/// Writes "7800Miss.txt" and logs its heading. Entries for which
/// `keptOut` holds are neither listed nor counted as missing; the heading
/// says how many they are.
void writeMissList(bool (*keptOut)(int entry));

/// Writes the Have list, the collection database and the Dupes lists in one
/// pass over the table. Writes nothing when nothing is owned.
void writeHaveAndDatabase();
