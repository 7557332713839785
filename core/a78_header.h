// The A78 header audit: what an image's 128-byte header gets wrong, judged
// field by field from the header's public layout (versions 1 to 4). The
// fields are rows of one table, each with the version that brought it and
// its own check; a field a header's version does not have is reserved
// there and must be zero. Reads exactly the 128 header bytes and nothing
// else, whatever they hold.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

/// The TV system the table in use gives an entry, from its name.
enum class TvSystem { Unstated, Pal, Ntsc };

/// The TV system a name states in its parenthesised groups: "(PAL)" or
/// "(Europe)" say PAL, "(NTSC)" or "(USA)" say NTSC; a name that says both
/// (or neither) states none.
TvSystem tvSystemOfName(const char* name);

/// Every finding of the header of an image of `size` bytes (the header
/// included), in header order, each a short text ("ROM size: field 32768,
/// data 16384"); empty for a clean header. `expected` is the TV system the
/// table gives the image's entry. Needs size >= 128.
std::vector<std::string> a78HeaderFindings(const unsigned char* image, std::size_t size, TvSystem expected);

/// The findings as one text, joined by "; ".
std::string joinFindings(const std::vector<std::string>& findings);
