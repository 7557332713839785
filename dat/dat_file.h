// What the DAT reader delivers: the header's fields and every rom that has
// a size and a CRC, and why a reading stopped. Both readers (dat_xml.h,
// dat_text.h) fill these; dat_reader.h tells the formats apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/dat_rom.h"
#include "core/name_list.h"
#include "core/rom_hashes.h"

/// Deepest element nesting the XML reader accepts (the root is depth 1).
constexpr std::size_t datMaxDepth = 256;

/// One rom with both a size and a CRC; its game is an index into
/// DatFile::games, its own name stands at the same place in
/// DatFile::romNames.
using DatEntry = DatRom;

/// What a DAT file holds. The games list names only games that have at
/// least one entry, once per game element or block (two games of one name
/// appear twice), so a long game name is stored once, not once per rom.
struct DatFile {
  std::string name;         // header fields; empty when absent
  std::string description;
  std::string version;
  NameList games;           // bytes as in the file (UTF-8)
  std::vector<DatEntry> entries;  // in file order
  NameList romNames;        // one per entry, as in the file (may be empty)
  /// The SHA-1, MD5 and SHA-256 the roms give: empty while no rom has given
  /// one, then one per entry (kinds 0 for a rom that gives none), so that
  /// a DAT of CRCs alone costs nothing more.
  std::vector<RomHashes> hashes;
};

/// Records the hashes of the entry just added (call after adding it).
void noteDatHashes(DatFile* dat, const RomHashes& hashes);

/// Adds a game's name to *dat; its index.
std::uint32_t addDatGame(DatFile* dat, std::string_view name);

/// Why reading stopped: the 1-based line and a short lower-case text such as
/// "unterminated attribute value" (a static text, never null).
struct DatError {
  std::size_t line = 0;
  const char* message = "";
};

/// Runs one piece of work beside the caller: start() hands it over and
/// returns, wait() returns once it is done. The reader takes one, when
/// given, to read the second half of a large XML DAT while it reads the
/// first; the reader itself starts no thread.
class WorkBeside {
 public:
  virtual ~WorkBeside() = default;
  virtual void start(void (*work)(void*), void* argument) = 0;
  virtual void wait() = 0;
};
