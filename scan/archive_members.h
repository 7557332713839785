// Reading one image member of a ZIP or RAR archive into the scanner's image
// buffer and identifying it under the archive's own name.
#pragma once

#include <cstdint>
#include <vector>

#include "scan/scanner.h"

struct ZipArchive;
struct ZipEntry;
struct RarEntry;

/// Reads a ZIP member and identifies it. With closeFirst the archive is
/// closed (and *handle cleared) before identification, so that renaming can
/// give the archive its new name.
void readZipMember(Scanner& scanner, const ZipEntry* entry, const char* archiveName, ZipArchive** handle,
                   bool closeFirst);

/// Extracts a RAR member by name and identifies it with its listed size.
void readRarMember(Scanner& scanner, const char* memberName, std::uint32_t listedSize, const char* archiveName);

/// Extracts, in one pass over the archive, the members of the listing whose
/// place `images` marks, and identifies each in archive order as
/// readRarMember would.
void readRarMembers(Scanner& scanner, const RarEntry* head, const std::vector<bool>& images,
                    const char* archiveName);
