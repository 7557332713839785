// Reading one image member of a ZIP or RAR archive into the scanner's image
// buffer and identifying it under the archive's own name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/byte_source.h"
#include "scan/archive_file.h"
#include "scan/scanner.h"

/// The members of an archive, counted as the sources count them: folders
/// and empty files not at all; images by the image extension; a program
/// member (".exe", an emulator's distribution) but in collect runs.
struct MemberTally {
  explicit MemberTally(const Scanner& scanner);
  bool collect;
  const char* imageExtension;
  int images = 0;
  bool program = false;
  /// True when the member is an image that counts.
  bool count(const char* name, bool hasData);
  /// Rename runs leave an archive of several images or with a program alone.
  bool leaveAlone() const { return !collect && (images > 1 || program); }
};

/// A member larger than any candidate image is reported as identification
/// would report it ("Unrecognized image size"), without being read: memory
/// stays bounded whatever size an archive claims. True when it is so.
bool memberTooLargeToBeAnImage(Scanner& scanner, std::uint64_t size, const char* archiveName);

/// A member's row of the report, before anything is read of it: folders
/// and empty files are only looked at, names that are no image name skipped.
void recordMember(Scanner& scanner, const char* name, std::uint64_t size, bool counted);

struct ZipArchive;
struct ZipEntry;
struct RarEntry;

/// Reads a ZIP member into the image buffer; false, after the messages,
/// when it is too large to be an image or cannot be read.
bool readZipMemberImage(Scanner& scanner, const ZipEntry* entry, const char* archiveName, ZipArchive* zip);

/// Identifies the member in the image buffer under the archive's name; a
/// ZIP's whole bytes go with it where the file was read in one piece.
void identifyArchiveMember(Scanner& scanner, std::uint32_t size, const char* archiveName, Container container,
                           const char* memberName, const FileIdentity& identity, const ByteSource* archive = nullptr);

/// In runs whose step takes each image on its own: closes the archive's
/// file and tells the step that every image of it was handed over, with the
/// names of its members (folders left out) and, when the listing is not the
/// whole archive, why (`incomplete`, else null). Nothing in other runs.
void handArchiveOver(Scanner& scanner, ArchiveFile& file, const char* archiveName, std::vector<std::string> members,
                     const char* incomplete = nullptr);

/// An archive whose listing is not the whole of it: its own row (at
/// `archiveMark`, taken before its members' rows) is damaged. (In tidy runs
/// the step's word on the archive, kept and why, completes the row.)
void recordIncompleteListing(Scanner& scanner, std::size_t archiveMark);

/// Extracts a RAR member by name from the archive's file, closes the file
/// (so that renaming can give the archive its new name) and identifies the
/// member with its listed size, in the report's row at `mark`.
void readRarMember(Scanner& scanner, const char* memberName, std::uint32_t listedSize, const char* archiveName,
                   ArchiveFile& file, std::size_t mark);

/// Extracts, in one pass over the archive's bytes, the members of the
/// listing whose place `images` marks, and identifies each in archive order
/// as readRarMember would, in the report's rows at `marks` (one per member).
/// Once a step has moved the archive away from its name (collect runs do),
/// the members after it fail as unreadable.
void readRarMembers(Scanner& scanner, const RarEntry* head, const std::vector<bool>& images,
                    const std::vector<std::size_t>& marks, const char* archiveName, const ArchiveFile& file);
