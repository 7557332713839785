// The info configuration file "NuvoInfo.cfg" in infoFileDir: patterns that
// sort the known images into folders, give them other extensions and keep
// them out of the Miss list, and the image extension the sources look for.
//
// Only the section headed by the run's section tag is read. The driver reads
// the file once and hands the resulting InfoConfig down as a value.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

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

/// What the section of NuvoInfo.cfg says.
struct InfoConfig {
  /// The pattern lines of the section, in file order, at most
  /// maxInfoPatterns.
  std::vector<InfoPattern> patterns;
  /// True once the file has been opened and read, whatever it held.
  bool loaded = false;
  /// The extension list that image names are tested against: ".a78" unless
  /// the section sets another with an "EXT=" line (at most 255 characters).
  std::string imageExtension = ".a78";
  /// The section set the extension with an "EXT=" line.
  bool extensionGiven = false;

  /// Record `index`; past the last pattern line, a record with empty texts
  /// and inMissList true.
  const InfoPattern& record(int index) const;
};

/// Reads `folder` + "NuvoInfo.cfg", the section headed by `sectionTag`
/// ("[A7800]"). A file that cannot be opened is reported ("Cannot open %s,
/// Using Default Settings") and gives the defaults with `loaded` false, so a
/// later call may try again. With `folder` empty the defaults hold, without
/// a message: an empty folder must not mean the current one.
InfoConfig readInfoFile(const char* folder, const char* sectionTag);
