// One reader for every RAR archive the program reads: members compressed
// with the RAR 1.5/2.0 method go to the program's own decoder (libarchive
// cannot read them), every other member (RAR 2.9 to 4.x, stored, RAR5) to
// libarchive. An archive whose members are all of the older kind never
// needs this: the RAR source reads it with its own decoder as it always did.
#pragma once

#include <memory>
#include <vector>

#include "archive/archive_reader.h"
#include "core/byte_source.h"

/// A reader over the volumes of one RAR archive, in order (see
/// openLibarchiveRar). A single volume of the RAR 1.5-4.x format holding
/// RAR 1.5/2.0-compressed members is read member by member by the decoder
/// that can: takes then come in archive order for each decoder, the
/// libarchive members first.
std::unique_ptr<ArchiveReader> openRarReader(const std::vector<ByteSource>& volumes);

/// True when the archive needs the reader above rather than the program's
/// own RAR reader alone: RAR5, a member of the RAR 2.9 method or later, or
/// encrypted headers (which only the other reader can name as such).
bool rarNeedsLibarchive(const ByteSource& firstVolume);

/// Whether a RAR file is a later volume of a set (not its first), from its
/// main header alone: RAR5 says so by a volume number, the RAR 3.x-4.x
/// format by the lack of its first-volume flag.
bool isLaterRarVolume(const ByteSource& file);

/// Whether a RAR file is a volume of a set at all.
bool isRarVolume(const ByteSource& file);
