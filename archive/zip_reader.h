// Reader for single-disk ZIP archives: lists the central directory one entry
// at a time and reads one member, stored or deflated, into a buffer that the
// caller supplies.
//
// Every problem is reported through zipError: a two-line message on the
// console (unless quiet) and one line in the ZIP error log "Nuvo_ZIP.txt".
// All multi-byte numbers of the format are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

/// The three hints of the console message.
constexpr const char* zipHintFilesystem = "Your filesystem seems to be corrupt, please check it";
constexpr const char* zipHintCorrupt = "The zipfile seems to be corrupt, please check it";
constexpr const char* zipHintFormat =
    "The format of this zipfile is not supported, please recompress it";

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
  char* name = nullptr;          // copy of the path, used in every message
  FILE* file = nullptr;          // open until zipClose
  std::uint64_t fileLength = 0;
  unsigned char* endBytes = nullptr;  // end record up to the end of the file
  std::size_t endLength = 0;
  ZipEndRecord end;
  unsigned char* directory = nullptr;  // the whole central directory
  std::uint64_t cursor = 0;            // offset of the next entry in it
  ZipEntry entry;                      // the entry last returned
};

/// Opens a ZIP archive and reads its central directory. Returns nullptr when
/// the file cannot be used (reported through zipError, except when memory
/// ran out); nothing is left open then.
ZipArchive* zipOpen(const char* path);

/// The next entry in central directory order, or nullptr at the end of the
/// directory (no message) or on a damaged entry (reported; the listing ends).
/// The entry stays valid until the next zipNextEntry or zipClose.
const ZipEntry* zipNextEntry(ZipArchive* archive);

/// Reads the member of `entry` (from `archive`) into dest, which must have
/// room for entry->uncompressedSize bytes. Returns 0 on success, -1 when the
/// file cannot be read or positioned, -2 when the member's format is not
/// supported, -3 when its data is damaged. The handle stays usable after a
/// failure. The member's CRC is not checked.
int zipReadEntry(const ZipEntry* entry, ZipArchive* archive, unsigned char* dest);

/// Closes the file and releases everything the handle holds. Null is allowed.
void zipClose(ZipArchive* archive);

/// Reports a problem: "Error in zipfile NAME" and the hint on the console
/// unless quiet, and "Error in zipfile NAME: MESSAGE" in the ZIP error log
/// always.
void zipError(const char* archiveName, const char* message, const char* hint);
