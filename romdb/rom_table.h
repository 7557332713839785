// The table of known images a run uses, behind one interface: the built-in
// table of 130 entries (romdb/builtin_table.h) or the entries of a DAT file
// (romdb/dat_table.h). The table owns its entries, their names and the two
// counters of each entry: copies the user owns and copies this run found.
// Every list, report and statistic walks it from the first entry to the
// last; identification asks it what it lets through and what it knows.
#pragma once

#include <cstddef>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

#include "core/rom_hashes.h"

/// The A78 format: a 128-byte header, and the size range let through to
/// the header test by the built-in table, up to its largest image.
constexpr std::size_t a78HeaderSize = 128;

/// True for an image that begins with the A78 header (and holds more).
inline bool isHeaderedImage(const unsigned char* image, std::size_t size) {
  return size > a78HeaderSize && std::memcmp(image + 1, "ATARI7800", 9) == 0;
}
constexpr std::size_t smallestImageSize = 8320;
constexpr std::size_t largestCandidateSize = 148608;
constexpr std::size_t largestImageSize = 147584;

/// What identification lets through for a table, and how it looks images up.
struct MatchRules {
  /// Sizes of a file handed to identification (every source reads no more
  /// than largestCandidate).
  std::size_t smallestCandidate = 0;
  std::size_t largestCandidate = 0;
  /// The largest gzip content read.
  std::size_t largestGzipContent = 0;
  /// An image needs the A78 header and one of the eight accepted sizes, and
  /// only its data's CRC is looked up.
  bool needsHeaderAndAcceptedSize = false;
  /// The whole file's CRC and size are looked up too, so a file without the
  /// header is known when its whole content is an entry.
  bool matchesWholeFiles = false;
};

/// What a DAT of an entry needs: its game (an id its game's entries share,
/// and the game's name), its rom's name and size.
struct RomDatFacts {
  std::uint32_t game = 0;
  const char* gameName = "";
  const char* romName = "";
  std::uint64_t size = 0;
  /// The hashes the DAT gave the rom, or null.
  const RomHashes* hashes = nullptr;
};

class RomTable {
 public:
  virtual ~RomTable() = default;
  RomTable(const RomTable&) = delete;
  RomTable& operator=(const RomTable&) = delete;

  virtual int entryCount() const { return static_cast<int>(have_.size()); }

  /// The entry's CRC-32.
  virtual std::uint32_t entryCrc(int entry) const = 0;
  /// The entry's full name: the built-in text after its CRC, or a DAT
  /// entry's game name as the DAT writes it (control characters shown as
  /// "_"). Owned by the table.
  virtual const char* fullName(int entry) const = 0;
  /// The entry's name as the file name and the lists use it: without
  /// {...} and <...> annotations, or a DAT rom's name without its
  /// extension, made safe as a file name. Owned by the table.
  virtual const char* displayName(int entry) const = 0;

  virtual const MatchRules& rules() const = 0;
  /// Appends every entry whose data (behind a header, or the whole file
  /// when it has none) has this CRC and size, in table order.
  virtual void findData(std::uint32_t crc, std::uint64_t size, std::vector<int>* entries) const = 0;
  /// Appends every entry listing a whole headered file of this CRC and
  /// size, in table order (none for tables that do not match whole files).
  virtual void findWholeFile(std::uint32_t crc, std::uint64_t size, std::vector<int>* entries) const = 0;

  /// The collection database of this table: its file name, version and
  /// record layout (big-endian numbers).
  virtual std::string databaseFileName() const = 0;
  virtual unsigned char databaseVersion() const = 0;
  virtual std::size_t databaseRecordSize() const = 0;
  virtual void putDatabaseRecord(int entry, unsigned char* record) const = 0;
  /// The entry a record names, or -1; `hint` is where the previous record
  /// matched, since records are written in table order.
  virtual int findDatabaseRecord(const unsigned char* record, int hint) const = 0;

  /// The facts a DAT of the entry lists; false where the table does not
  /// know them all (the built-in table lists no sizes).
  virtual bool datFacts(int, RomDatFacts*) const { return false; }
  /// The name of the table a DAT of its entries says it came from.
  virtual std::string datHeaderName() const { return "Nuvo7800 built-in table"; }

  /// The image extensions the table's own names ask for, as an extension
  /// list; empty when the configuration's (".a78" by default) serve.
  virtual std::string imageExtensions() const { return std::string(); }

  /// The mark of the table's Have list (the line after its heading, without
  /// its leading blank), or empty for the built-in table, whose list has
  /// none.
  virtual std::string listMark() const { return std::string(); }

  /// Records of the database that name no entry of this table. A DAT's
  /// database may be shared by DATs of one name: what one of them cannot
  /// judge it carries over untouched. The built-in table drops them.
  virtual bool keepsUnknownRecords() const { return false; }

  /// True when some entry gives a SHA-1, MD5 or SHA-256: only then are an
  /// image's hashes computed.
  virtual bool hasHashes() const { return false; }
  /// The hashes an entry gives (kinds 0 for none), or null.
  virtual const RomHashes* entryHashes(int) const { return nullptr; }
  void keepRecord(const unsigned char* record, std::size_t size);
  const std::vector<unsigned char>& keptRecords() const { return keptRecords_; }

  virtual std::int64_t haveCount(int entry) const { return have_[static_cast<std::size_t>(entry)]; }
  virtual std::int64_t runCount(int entry) const { return run_[static_cast<std::size_t>(entry)]; }
  /// Marks an entry as owned from an earlier run (the database or the Have
  /// list): one copy.
  virtual void markOwned(int entry) { have_[static_cast<std::size_t>(entry)] = 1; }
  /// One more copy owned and found in this run. The counters are wide
  /// enough for any collection: the Dupes lists give the true count, past
  /// the 127 that 8-bit counters once stopped at.
  virtual void countFound(int entry);

  /// Several DATs in one run are one table of their entries in turn, each
  /// DAT a part that keeps its own database, journal, group of the lists
  /// and fixdat. A table on its own is its one part.
  virtual int partCount() const { return 1; }
  virtual RomTable& part(int) { return *this; }
  virtual const RomTable& part(int) const { return *this; }
  /// The number of a part's first entry in this table.
  virtual int partStart(int) const { return 0; }
  /// The part an entry is of.
  virtual int partOf(int) const { return 0; }

 protected:
  explicit RomTable(int entries);

 private:
  std::vector<std::int64_t> have_;
  std::vector<std::int64_t> run_;
  std::vector<unsigned char> keptRecords_;
};

/// Reads and writes big-endian 32-bit numbers of database records.
std::uint32_t readBe32(const unsigned char* bytes);
void putBe32(unsigned char* bytes, std::uint32_t value);
