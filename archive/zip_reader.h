// Reader for single-disk ZIP archives: lists the central directory one entry
// at a time and reads one member, stored or deflated, into a buffer that the
// caller supplies. All multi-byte numbers of the format are little-endian.
//
// It reads the archive's bytes from a ByteSource, held in memory or an open
// file, and never opens a file itself: what it reads is what the caller
// opened. It only reads: every call returns a status, and a failed call
// describes its problem (the ZIP error log's message and the kind of advice
// for the console) for the caller to report. It writes no message and reads
// no option.
#pragma once

#include <cstddef>
#include <cstdint>

#include "archive/source_bytes.h"
#include "core/byte_source.h"

/// How a call of the reader ended.
enum class ZipStatus {
  Ok,           ///< done; zipNextEntry gave an entry
  End,          ///< zipNextEntry: the directory holds no further entry
  Unreadable,   ///< bytes of a member lie beyond the source or cannot be read
  Unsupported,  ///< the archive or the member needs what the reader lacks
  Damaged,      ///< the archive's bytes contradict each other
  NoMemory,     ///< memory for the archive's data ran out
};

/// The advice the console message gives with a problem.
enum class ZipHint { Filesystem, Corrupt, Format };

/// What a failed call has to say. Every call fills it (it may be null when
/// the caller reports nothing); `message` is null when there is nothing to
/// report (success, the end of the directory, a call without a handle,
/// memory that ran out while opening).
struct ZipProblem {
  const char* message = nullptr;  ///< static text, e.g. "Empty file"
  ZipHint hint = ZipHint::Corrupt;
};

/// The problems of the archive's file that the caller meets before the
/// reader sees a byte (opening it, taking its length), in the words the
/// ZIP error log has always used for them.
constexpr ZipProblem zipCannotOpen{"Opening for reading", ZipHint::Filesystem};
constexpr ZipProblem zipCannotSeekToEnd{"Seeking to end", ZipHint::Filesystem};
constexpr ZipProblem zipCannotTakeSize{"Get file size", ZipHint::Filesystem};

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
  explicit ZipArchive(const ByteSource& bytes) : source(bytes) {}
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  /// A copy of the caller's source: the bytes it names, or the file it
  /// reads, are still the caller's and are read until zipClose.
  ByteSource source;
  ZipEndRecord end;
  SourceBytes directory;    // the whole central directory
  std::uint64_t cursor = 0;  // offset of the next entry in it
  ZipEntry entry;            // the entry last returned
  /// What the listing learnt of the archive's wholeness (zipListingFlaw).
  std::uint32_t listed = 0;     // entries returned so far
  bool ended = false;           // End or a failure was returned
  const char* flaw = nullptr;   // the first thing found wrong
  /// The inflation's input, one piece at a time, when the archive is read
  /// from a file (in memory it is inflated where it lies).
  unsigned char inflateInput[zipInputPiece];
};

/// Opens the ZIP archive whose bytes `source` gives and takes its central
/// directory into *archive (a new handle): from a file it is read, in
/// memory it is used where it lies. The caller keeps the source's bytes
/// alive, or its file open, until zipClose; zipClose closes no file. On any
/// failure *archive is nullptr.
ZipStatus zipOpen(const ByteSource& source, ZipArchive** archive, ZipProblem* problem);

/// The next entry in central directory order into *entry: Ok, or End at the
/// end of the directory, or Damaged (NoMemory) for an entry that cannot be
/// taken, which ends the listing for good. The entry stays valid until the
/// next zipNextEntry or zipClose.
ZipStatus zipNextEntry(ZipArchive* archive, const ZipEntry** entry, ZipProblem* problem);

/// Whether the listing gave the whole archive: null once zipNextEntry has
/// returned End after exactly the directory's stated size, as many entries
/// as the end record counts, each with its signature and a local header
/// that agrees with it (signature, name, method and, unless sizes follow
/// the data, CRC-32 and sizes) and whose data lie before the directory.
/// Otherwise the first thing found wrong (a static text for the ZIP error
/// log), or that the listing has not ended. The listing itself goes on
/// over such flaws as it always did; only a caller about to remove the
/// archive needs the verdict.
const char* zipListingFlaw(const ZipArchive* archive);

/// Reads the member of `entry` (from `archive`) into dest, which must have
/// room for entry->uncompressedSize bytes: Ok, Unreadable when its header or
/// stored data lie beyond the source or cannot be read, Unsupported for a
/// member format the reader lacks, Damaged when the member's data is
/// damaged. A stored member is copied once, from the source straight into
/// dest; a deflated one in memory is inflated from where it lies. The handle
/// stays usable after a failure. The member's CRC is not checked.
ZipStatus zipReadEntry(const ZipEntry* entry, ZipArchive* archive, unsigned char* dest, ZipProblem* problem);

/// Releases everything the handle holds (not the source's bytes or file).
/// Null is allowed.
void zipClose(ZipArchive* archive);
