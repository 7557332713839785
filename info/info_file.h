// The info configuration file "NuvoInfo.cfg" in infoFileDir: patterns that
// sort the known images into folders, give them other extensions and keep
// them out of the Miss list, and the image extension the sources look for.
//
// Only the section headed by runOptions.sectionTag is read. The records and
// imageExtension are written here alone and stay unchanged for the run.
#pragma once

#include <cstddef>

constexpr int maxInfoPatterns = 999;
constexpr std::size_t infoTextSize = 256;
constexpr std::size_t infoExtensionSize = 6;
constexpr std::size_t imageExtensionSize = 256;

/// One pattern line of the section, in file order.
struct InfoPattern {
  /// Text before the line's first ":", unchanged (blanks kept).
  char pattern[infoTextSize] = {};
  /// Text after the ":" up to the first ";" or control character, every
  /// "\" in it turned into the system's separator (pathSeparator); always
  /// ends in that separator once read.
  char folder[infoTextSize] = {};
  /// Up to 5 characters, as written (normally without a dot); may be empty.
  char extension[infoExtensionSize] = {};
  /// False when the line's third field begins with "N" or "n".
  bool inMissList = true;
};

/// Records past the last pattern line have empty texts and inMissList true.
extern InfoPattern infoPatterns[maxInfoPatterns];

/// True once the file has been opened and read, whatever it held.
extern bool infoLoaded;

/// The extension list that image names are tested against: ".a78" unless
/// the section sets another with an "EXT=" line.
extern char imageExtension[imageExtensionSize];

/// Reads infoFileDir + "NuvoInfo.cfg" into infoPatterns and imageExtension
/// and sets infoLoaded. Does nothing when infoLoaded is already true. A file
/// that cannot be opened is reported ("Cannot open %s, Using Default
/// Settings"), leaves no patterns, ".a78" and infoLoaded false, so a later
/// call tries again. With infoFileDir empty the defaults hold, without a
/// message.
void readInfoFile();
