// RAR archives read through libarchive, behind the archive-reader
// interface: RAR5 archives, and archives of the RAR 1.5-4.x block format
// whose members use the RAR 2.9 method (unpack version 29; RAR 3.x and 4.x
// write it). libarchive is restricted to the one format the signature names,
// so that an archive is never read as another format it happens to hold.
//
// The listing comes from the archive's own headers (rar_headers.h), read
// before anything is decoded: it gives the stored CRC-32 that libarchive
// keeps to itself, and it says whether the archive is whole. libarchive then
// decodes the members in one pass. Every member's bytes are checked against
// its CRC-32; a RAR5 member that stores a BLAKE2sp hash instead has only its
// size and libarchive's own check of that hash. Refused, with a reason:
// encrypted headers or members, RAR 1.5/2.0 compressed members (the
// program's own decoder reads those), members after the first of a solid
// RAR 2.9 archive (libarchive cannot reach them), links, and every member
// of a set with a missing volume that lies in it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "core/byte_source.h"

/// A reader over the volumes of one archive, in order (a single archive is
/// one volume). The caller keeps every volume's bytes alive, or its file
/// open, while the reader is used. Never null: a reader whose archive
/// cannot be listed says why in problem().
std::unique_ptr<ArchiveReader> openLibarchiveRar(const std::vector<ByteSource>& volumes);

/// The name of volume `index` (0 for the first) of the set whose first
/// volume is `first`: "x.part1.rar", "x.part2.rar"... (as many digits as
/// the first has), or "x.rar", "x.r00", "x.r01"... for the older naming
/// (after .r99 come .s00 and on). Empty when `first` is named neither way,
/// or the name would run out of digits.
std::string rarVolumeName(const std::string& first, std::size_t index);

/// Sets the character-type locale to one of UTF-8 (the C library's
/// C.UTF-8 where there is one, the user's otherwise), which libarchive
/// needs to convert member names that are not ASCII: in the C locale they
/// come back empty. Call it once at the start of the program, before any
/// thread starts. Only LC_CTYPE changes, so that numbers, messages and
/// sorting stay as they are. False when no locale could be set.
bool setArchiveNameLocale();
