// Reader for single-disk ZIP archives: lists the central directory one entry
// at a time and reads one member, stored or deflated, into a buffer that the
// caller supplies. All multi-byte numbers of the format are little-endian.
//
// It only reads: every call returns a status, and a failed call describes
// its problem (the ZIP error log's message and the kind of advice for the
// console) for the caller to report. It writes no message and reads no
// option.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

/// How a call of the reader ended.
enum class ZipStatus {
  Ok,           ///< done; zipNextEntry gave an entry
  End,          ///< zipNextEntry: the directory holds no further entry
  Unreadable,   ///< the file cannot be opened, positioned or read
  Unsupported,  ///< the archive or the member needs what the reader lacks
  Damaged,      ///< the archive's bytes contradict each other
  NoMemory,     ///< memory for the archive's data ran out
};

/// The advice the console message gives with a problem.
enum class ZipHint { Filesystem, Corrupt, Format };

/// What a failed call has to say. Every call fills it (it may be null when
/// the caller reports nothing); `message` is null when there is nothing to
/// report (success, the end of the directory, a handle without a file,
/// memory that ran out while opening).
struct ZipProblem {
  const char* message = nullptr;  ///< static text, e.g. "Empty file"
  ZipHint hint = ZipHint::Corrupt;
};

/// Bytes of compressed input read per piece while inflating.
constexpr std::uint32_t zipInputPiece = 32768;

/// One central directory file header, plus its name as a terminated text.
struct ZipEntry {
  std::uint8_t versionMadeBy = 0;
  std::uint8_t hostMadeBy = 0;
  std::uint8_t versionNeeded = 0;
  std::uint8_t hostNeeded = 0;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint16_t modTime = 0;
  std::uint16_t modDate = 0;
  std::uint32_t crc32 = 0;
  std::uint32_t compressedSize = 0;
  std::uint32_t uncompressedSize = 0;
  std::uint16_t fileNameLength = 0;
  std::uint16_t extraLength = 0;
  std::uint16_t commentLength = 0;
  std::uint16_t diskStart = 0;
  std::uint16_t internalAttributes = 0;
  std::uint32_t externalAttributes = 0;
  std::uint32_t localHeaderOffset = 0;
  char* name = nullptr;  // owned by the archive handle
};

/// The parsed fields of the end-of-central-directory record.
struct ZipEndRecord {
  std::uint16_t thisDisk = 0;
  std::uint16_t directoryDisk = 0;
  std::uint16_t entriesOnDisk = 0;
  std::uint16_t totalEntries = 0;
  std::uint32_t directorySize = 0;
  std::uint32_t directoryOffset = 0;
  std::uint16_t commentLength = 0;
};

/// An open archive. Made by zipOpen, owned by the caller, given back with
/// zipClose.
struct ZipArchive {
  char* name = nullptr;          // copy of the path
  FILE* file = nullptr;          // open until zipClose
  std::uint64_t fileLength = 0;
  unsigned char* endBytes = nullptr;  // end record up to the end of the file
  std::size_t endLength = 0;
  ZipEndRecord end;
  unsigned char* directory = nullptr;  // the whole central directory
  std::uint64_t cursor = 0;            // offset of the next entry in it
  ZipEntry entry;                      // the entry last returned
  /// The inflation's input: one piece, plus the spare byte offered behind
  /// the last one.
  unsigned char inflateInput[zipInputPiece + 1];
};

/// Opens a ZIP archive and reads its central directory into *archive (a
/// new handle). On any failure *archive is nullptr and nothing is left open.
ZipStatus zipOpen(const char* path, ZipArchive** archive, ZipProblem* problem);

/// The next entry in central directory order into *entry: Ok, or End at the
/// end of the directory, or Damaged (NoMemory) for an entry that cannot be
/// taken, which ends the listing for good. The entry stays valid until the
/// next zipNextEntry or zipClose.
ZipStatus zipNextEntry(ZipArchive* archive, const ZipEntry** entry, ZipProblem* problem);

/// Reads the member of `entry` (from `archive`) into dest, which must have
/// room for entry->uncompressedSize bytes: Ok, Unreadable when the file
/// cannot be read or positioned, Unsupported for a member format the reader
/// lacks, Damaged when the member's data is damaged. The handle stays usable
/// after a failure. The member's CRC is not checked.
ZipStatus zipReadEntry(const ZipEntry* entry, ZipArchive* archive, unsigned char* dest, ZipProblem* problem);

/// Closes the file and releases everything the handle holds. Null is allowed.
void zipClose(ZipArchive* archive);
