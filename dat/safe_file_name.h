// Turns a name from a DAT (a game, a rom, the DAT's own name) into one that
// can be used as a file name on both POSIX and Windows file systems.
#pragma once

#include <string>
#include <string_view>

/// The byte that stands in for each character a file name cannot hold: "_"
/// is legal everywhere, is neither a blank nor a dot (so it is never trimmed
/// away), and does not look like the name's own separators (" - ", "-").
constexpr char safeNameReplacement = '_';

/// `name` with "/", "\", < > : " | ? * and bytes below 32 replaced by
/// safeNameReplacement, trailing dots and blanks removed, and every other
/// byte (UTF-8 included) kept. A name that would be empty becomes "_"; a
/// Windows device name (CON, PRN, AUX, NUL, COM0-9, LPT0-9 and their
/// superscript-digit forms, CONIN$, CONOUT$; any case, with or without an
/// extension) gets "_" behind its first part: "con.txt" becomes "con_.txt".
std::string safeFileName(std::string_view name);

/// True when safeFileName(name) would give `name` back unchanged; checks
/// without making a copy.
bool isSafeFileName(std::string_view name);
