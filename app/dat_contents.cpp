/*
 * Turns a parsed DatFile into DatContents. datContentsFrom copies the header text, then derives
 * the database base name, the display names, the printable game names and the extension list, and
 * only after that moves the game names, rom names, entries and hashes out of the DAT. Each helper
 * reads the DAT's vectors, so the derived parts must be built before those moves. romNameExtension
 * is shared: displayNames cuts it from each rom's name and imageExtensions collects it.
 */
#include "app/dat_contents.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

#include "core/ascii.h"
#include "core/build_constants.h"
#include "core/crc32.h"
#include "dat/safe_file_name.h"

namespace {

// A database name is kept well inside the path buffers; a cut name keeps
// whole UTF-8 characters.
constexpr std::size_t databaseBaseLimit = 120;

// The lengths are checked first, so asciiEqualIgnoringCase never compares past the end of the
// shorter text.
bool sameIgnoringCase(const std::string& text, const char* other) {
  return text.size() == std::strlen(other) && asciiEqualIgnoringCase(text.data(), other, text.size());
}

// Takes the part after the last slash or backslash, then drops everything from its last dot. A
// name whose only dot is its first byte, such as ".dat", is kept whole; "dir/My Set.dat" gives "My
// Set".
std::string baseNameWithoutExtension(const std::string& path) {
  std::size_t start = path.find_last_of("/\\");
  std::string name = start == std::string::npos ? path : path.substr(start + 1);
  std::size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Eight upper-case hex digits, zero-padded; the buffer of 9 holds them and the terminator.
std::string crcText(const std::string& text) {
  char digits[9];
  unsigned long crc = crc32Of(text.data(), text.size());
  std::snprintf(digits, sizeof digits, "%08lX", crc);
  return digits;
}

std::string databaseBaseFor(const DatFile& dat, const std::string& fileName) {
  std::string written = dat.name.empty() ? baseNameWithoutExtension(fileName) : dat.name;
  std::string base = safeFileName(written);
  if (base.size() > databaseBaseLimit) {
    // Steps back from byte 120 while that byte is a UTF-8 continuation byte (10xxxxxx), so the cut
    // falls at the start of a character.
    std::size_t cut = databaseBaseLimit;
    while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xc0) == 0x80) --cut;
    base = safeFileName(base.substr(0, cut));
  }
  // Any change from the written name, by safeFileName or by the cut, adds the CRC-32 of the
  // written name; "A:B" ends as "A_B (" plus eight hex digits.
  if (base != written) base += " (" + crcText(written) + ")";
  // A base equal to programName in any case gets " (DAT)", so "nuvo7800" becomes "nuvo7800 (DAT)".
  if (sameIgnoringCase(base, programName)) base += " (DAT)";
  return base;
}

// Bytes 0 to 31 and DEL count as control characters; bytes 128 and up do not, so UTF-8 text passes
// unchanged.
bool isControl(unsigned char c) { return c < 32 || c == 127; }

// The games whose names hold control characters, with those shown as "_":
// no such byte may reach a list, a log or the console as itself.
std::vector<DatGameText> printableGames(const NameList& games) {
  std::vector<DatGameText> texts;
  for (std::size_t game = 0; game < games.size(); ++game) {
    std::string_view name = games[game];
    bool control = false;
    for (char c : name) control |= isControl(static_cast<unsigned char>(c));
    // Games without a control byte are left out, so the list holds only the games that were
    // changed.
    if (!control) continue;
    std::string text(name);
    for (char& c : text) c = isControl(static_cast<unsigned char>(c)) ? '_' : c;
    // The game's index in games is kept with its text, so the text can be matched to its game.
    texts.push_back(DatGameText{static_cast<std::uint32_t>(game), std::move(text)});
  }
  return texts;
}

void addDisplayName(std::string_view name, NameList* names) {
  if (isSafeFileName(name)) {
    names->push_back(name);
  } else {
    names->push_back(safeFileName(name));
  }
}

NameList displayNames(const DatFile& dat) {
  NameList names;
  // Rom names are used only when there is exactly one per entry; otherwise every entry falls back
  // to its game's name.
  bool romsNamed = dat.romNames.size() == dat.entries.size();
  // The second argument, 24 bytes per rom name, is zero when rom names are not used.
  names.reserve(dat.entries.size(), romsNamed ? dat.romNames.size() * 24 : 0);
  for (std::size_t i = 0; i < dat.entries.size(); ++i) {
    std::string_view rom = romsNamed ? dat.romNames[i] : std::string_view();
    // Cuts the extension that romNameExtension finds: "Game (Proto).a78" gives "Game (Proto)", and
    // "Game (v1.2)" has none, so it stays whole.
    std::string_view stem = rom.substr(0, rom.size() - romNameExtension(rom).size());
    // Only an empty stem takes the game's name. ".a78" has no extension, because its dot is at
    // position 0, so it stays ".a78".
    addDisplayName(stem.empty() ? dat.games[dat.entries[i].game] : stem, &names);
  }
  return names;
}

// ".a78" and every other extension the roms' names have, lower-cased, in
// the form of an extension list (".a78.bin").
std::string imageExtensions(const NameList& romNames) {
  // The set sorts the lower-cased extensions and holds each one once.
  std::set<std::string> found;
  std::string previous;
  for (std::size_t i = 0; i < romNames.size(); ++i) {
    std::string extension = romNameExtension(romNames[i]);
    // The set already removes duplicates; skipping a run of the same raw extension only saves
    // work.
    if (extension.empty() || extension == previous) continue;  // most roms share one
    previous = extension;
    for (char& c : extension) c = asciiLower(c);
    found.insert(extension);
  }
  // ".a78" always leads, and the sorted others follow it: "x.BIN" and "y.a78" give ".a78.bin".
  std::string list = ".a78";
  for (const std::string& extension : found) {
    if (extension != ".a78") list += extension;
  }
  return list;
}

}  // namespace

std::string romNameExtension(std::string_view name) {
  std::size_t dot = name.rfind('.');
  // Here name.size() - dot counts the dot too, so 2 to 6 means one to five characters after it.
  // "Game." and "Game.abcdef" give none, and so does ".a78", whose dot is at 0.
  if (dot == std::string_view::npos || dot == 0 || name.size() - dot < 2 || name.size() - dot > 6) return "";
  for (std::size_t i = dot + 1; i < name.size(); ++i) {
    char c = name[i];
    // Any character that is not an ASCII letter or digit, such as the ")" in "Game (v1.2)" or the
    // "-" in "a-7", means no extension.
    if (!asciiIsLetter(c) && !(c >= '0' && c <= '9')) return "";
  }
  // The dot is kept and the case stays as written, so ".BIN" stays ".BIN".
  return std::string(name.substr(dot));
}

DatContents datContentsFrom(DatFile&& dat, const std::string& fileName) {
  DatContents contents;
  contents.name = dat.name;
  contents.description = dat.description;
  contents.version = dat.version;
  // These four calls read the DAT's vectors, so they must run before the moves below empty them.
  contents.databaseBase = databaseBaseFor(dat, fileName);
  contents.displayNames = displayNames(dat);
  contents.printableGames = printableGames(dat.games);
  contents.imageExtensions = imageExtensions(dat.romNames);
  contents.gameNames = std::move(dat.games);
  contents.romNames = std::move(dat.romNames);
  contents.roms = std::move(dat.entries);
  contents.hashes = std::move(dat.hashes);
  return contents;
}
