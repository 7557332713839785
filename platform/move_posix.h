// The strategies behind moveFile on POSIX, open to the unit tests so that
// each one can be checked on its own, whatever the test machine's file
// systems support. All paths are native ("/" separated).
#pragma once

#include "platform.h"

/// The result for a failed system call's errno: EEXIST and ENOTEMPTY are
/// AlreadyExists; EACCES, EPERM and EROFS are AccessDenied; others Failed.
MoveResult moveResultForError(int error);

/// Atomic no-replace move by a hard link and the removal of the old name,
/// for file systems without RENAME_NOREPLACE. Gives back errno-based
/// results; EXDEV comes back as Failed with *crossDevice set.
MoveResult moveByLink(const char* from, const char* to, bool* crossDevice);

/// Copies `from` into a newly created `to` (never an existing one), syncs
/// it and removes `from` only after the copy is complete. On any failure
/// the partial `to` is removed and `from` stays.
MoveResult moveByCopy(const char* from, const char* to);
