// Name transformations for the target medium: Joliet (force63) and FATX
// (forcexbox) shortening and the blank separator (sepX, nosep). They work on
// the base name only, never on folders or the extension.
#pragma once

#include <cstddef>
#include <string>

#include "core/run_options.h"

constexpr std::size_t nameBufferSize = 256;

/// Joliet shortening (force63, names over 60 characters), FATX (forcexbox)
/// and the separator, in that order, written back into `name`
/// (nameBufferSize bytes). Returns `name`.
char* applyNameOptions(char* name, const RunOptions& options);

/// Joliet form of a name of more than 60 characters: at most 59.
std::string jolietName(const char* name);

/// FATX form: no "+,;=", at most 38 characters.
std::string fatxName(const char* name);

/// Removes every blank (nosep) or replaces it by the separator character.
void applySeparator(char* name, const RunOptions& options);

/// Removes every "][" pair, so "[a1][b2]" becomes "[a1b2]".
void mergeBracketGroups(char* text);

/// Lower-cased copy (A-Z only, whatever the locale).
std::string lowerCopy(const char* text);
