// What a tidy run ("zip") names an image's archive and its one member: the
// archive after the image's new name, the member after the same name with
// the image's own extension, so that the set reads the same inside and out.
#pragma once

#include <string>

#include "romdb/rom_table.h"
#include "scan/scanner.h"

/// The member's extension: ".a78" for a headered image; for a headerless
/// dump the extension of the table's own name for it (a DAT's rom name),
/// else of the name it was found under (a member's, a gzip file's inner
/// name, a plain file's), lower-cased; ".bin" when none of them has one.
std::string memberExtension(const IdentifiedImage& image, const RomTable& table);

/// True when the image came from a ZIP that already is the TorrentZip
/// archive of exactly this member: one member of this name, whose size and
/// CRC are the image's. Such an archive is moved as it is, never rewritten.
bool alreadyPacked(const IdentifiedImage& image, const std::string& memberName);

/// A found file's name without its extension, and without ".gz" first:
/// the name a tidy run's move and collect give its archive.
std::string ownStem(const char* fileName);
