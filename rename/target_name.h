// The one check of every name a file is given: a rename target, its
// duplicate and its numbered variants, the collect folder's names. A DAT's
// names, the name options, pattern folders and the extension all shape a
// target; only the whole of it, as it will be used, is checked, so no
// reshaping after the check can make it unsafe.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

/// Paths composed for a move hold at most 259 characters, and each name in
/// them at most 255 bytes, as Windows and most POSIX file systems allow.
constexpr std::size_t renamePathSize = 260;
constexpr std::size_t longestFileName = 255;

/// Why a file's new name (its last part: base name and extension) cannot be
/// used, as the words that follow "the new name is" in the message; null
/// when it can. Refused: more than 255 bytes ("too long"); empty, or dots
/// and blanks only, which Windows makes "." or ".." ("not a file name");
/// a separator, a byte below 32 or a character Windows forbids ("holding a
/// character file names cannot hold"); a Windows device name ("a device
/// name on Windows"); one of the program's own names ("a name the program
/// uses itself").
const char* unusableFileName(std::string_view name);

/// Composes `folder` (".", the rename, duplicates or collect folder, ending
/// in the separator), `subFolder` (a pattern folder below it, ending in the
/// separator, or empty) and `name` into *path, and checks every name below
/// `folder`: the folders like a file name, but for the characters a
/// pattern folder may hold, and the whole path within 259 characters
/// ("too long"). Null when the path can be used, else why not.
const char* composeTarget(const char* folder, const char* subFolder, std::string_view name, std::string* path);

/// Logs "Cannot rename NAME: the new name is WHY ... skipping": the file
/// stays where it is.
void reportUnusableName(const char* fileName, const char* why);
