// Name functions used throughout scanning and renaming: extension tests
// and the place where a name's extension begins.
#pragma once

#include <cstddef>

/// True when `name` ends in one of the extensions of `list` (such as ".a78"
/// or ".1.078", each extension beginning with a dot), compared without
/// regard to the case of A-Z. A lone "." in the list matches every name.
bool hasExtension(const char* list, const char* name);

/// Position of the last dot of `name` that is not its first character, or
/// the length of the name when it has no such dot (a cut there leaves the
/// name whole).
std::size_t cutAtLastDot(const char* name);

/// The name's extension from that dot on, or "." when it has none.
const char* extensionOf(const char* name);
