// The strategies behind moveFile on POSIX, open to the unit tests so that
// each one can be checked on its own, whatever the test machine's file
// systems support. All paths are native ("/" separated).
#pragma once

#include <sys/stat.h>

#include "platform.h"
#include "unfinished_copy.h"

/// The system calls whose support differs between file systems. Every move
/// goes through these, so that a test can play a file system that lacks
/// one (each returns 0, or -1 with errno set, like the call itself).
struct MoveSystemCalls {
  int (*renameNoReplace)(const char* from, const char* to);  // renameat2 RENAME_NOREPLACE
  int (*link)(const char* from, const char* to);
  int (*lstat)(const char* path, struct stat* st);
};

/// The calls the moves make; the machine's own unless a test put in others.
extern MoveSystemCalls moveSystemCalls;

/// The machine's own calls.
MoveSystemCalls realMoveSystemCalls();

/// The result for a failed system call's errno: EEXIST and ENOTEMPTY are
/// AlreadyExists; EACCES, EPERM and EROFS are AccessDenied; others Failed.
MoveResult moveResultForError(int error);

/// Moves within one file system without replacing, by the first way the
/// file system offers: RENAME_NOREPLACE, else a hard link and the removal
/// of the old name, else a placeholder. 0, or the errno of the failure
/// (EXDEV across file systems).
int placeWithoutReplacing(const char* from, const char* to);

/// No-replace move by a hard link and the removal of the old name, for file
/// systems without RENAME_NOREPLACE.
MoveResult moveByLink(const char* from, const char* to);

/// No-replace move for file systems with neither RENAME_NOREPLACE nor hard
/// links: an empty placeholder is created under the new name (O_EXCL, so an
/// existing file is never touched) and the file renamed over it. A run
/// killed between the two steps leaves the empty placeholder.
MoveResult moveByPlaceholder(const char* from, const char* to);

/// A new file under a temporary name in the folder of `to` (O_EXCL: never
/// someone else's), or -1 with errno set.
int createTemporary(const std::string& to, mode_t mode, std::string* temporary);

/// Copies `from` into a temporary name in the folder of `to`, syncs it,
/// puts it in place without replacing, and removes `from` only then. On any
/// failure the copy is removed and `from` stays.
MoveResult moveByCopy(const char* from, const char* to);
