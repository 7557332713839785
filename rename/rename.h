// The steps an identified image goes to, one per run mode (the driver hands
// the run's step to identification): renaming, where a known file gets its
// known name inside the rename folder (rename), in its own folder (inplace),
// or is moved under its own name (move); counting (list); and collecting,
// which gathers every image into one folder. Collisions go through temporary
// "{Nuvo}" names (in place) or the duplicates folder with numbered names. No
// move ever replaces a file.
#pragma once

#include "scan/identify.h"

/// Paths composed here hold at most 259 characters.
constexpr unsigned renamePathSize = 260;

/// The step of rename, move and inplace runs: a known image's file is renamed
/// or moved, logged in the changes log and counted; other images are left
/// alone. Nothing is moved once a required folder could not be made.
void renameIdentified(const IdentifiedImage& image);

/// The step of list runs: a known image is logged in the changes log and
/// counted; no file is touched.
void listIdentified(const IdentifiedImage& image);

/// The step of collect runs: every image's file goes to the collect folder
/// (collectImageFile).
void collectIdentified(const IdentifiedImage& image);

/// Moves fileName to targetPath; while that target is taken, tries its
/// numbered variants.
void moveNumbered(const char* targetPath, const char* fileName);

/// The next numbered variant of a path (its last two characters count up:
/// .a78, .a79 ... .a99; .zip, .zi0 ... .z99), in a shared static buffer, or
/// nullptr after "Out of temp filenames!".
const char* nextNumberedName(const char* path);

/// Moves the file into the collect folder (collectFolder: "h:\temp\" on
/// Windows, $HOME/temp/ on POSIX), with up to ten tries, each with one more
/// "_" in front of the name.
void collectImageFile(const char* fileName);

/// Creates one folder; 1 when it exists afterwards, 0 after "Error creating
/// dir".
int createFolder(const char* path);

/// Reports that a path composed for fileName does not fit renamePathSize;
/// the file then stays where it is. Paths are never used cut.
void reportNameTooLong(const char* fileName);
