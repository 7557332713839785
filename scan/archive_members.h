// Reading one image member of a ZIP or RAR archive into the scanner's image
// buffer and identifying it under the archive's own name.
#pragma once

#include <cstdint>
#include <vector>

#include "core/byte_source.h"
#include "scan/archive_file.h"
#include "scan/scanner.h"

struct ZipArchive;
struct ZipEntry;
struct RarEntry;

/// Reads a ZIP member and identifies it. With `closeFirst` the archive and
/// that file, its own, are closed (and *handle cleared) before
/// identification, so that renaming can give the archive its new name; with
/// null both stay open.
void readZipMember(Scanner& scanner, const ZipEntry* entry, const char* archiveName, ZipArchive** handle,
                   ArchiveFile* closeFirst);

/// Extracts a RAR member by name from the archive's file, closes the file
/// (so that renaming can give the archive its new name) and identifies the
/// member with its listed size.
void readRarMember(Scanner& scanner, const char* memberName, std::uint32_t listedSize, const char* archiveName,
                   ArchiveFile& file);

/// Extracts, in one pass over the archive's bytes, the members of the
/// listing whose place `images` marks, and identifies each in archive order
/// as readRarMember would. Once a step has moved the archive away from its
/// name (collect runs do), the members after it fail as unreadable.
void readRarMembers(Scanner& scanner, const RarEntry* head, const std::vector<bool>& images,
                    const char* archiveName, const ByteSource& source);
