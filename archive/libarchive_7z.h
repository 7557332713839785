// 7z archives read through libarchive alone, restricted to its 7z format,
// behind the archive-reader interface.
//
// The reader reads only the 32-byte start header itself: the signature, the
// start header's own CRC, and where the header it names ends. A file that
// ends before that is cut short; bytes behind it (no 7z writer puts any
// there) leave the listing incomplete. Everything else is libarchive's: it
// reads the header (checking its CRC, decoding it when it is encoded) and
// decodes the members.
//
// The listing is one libarchive pass over the members' headers, made when
// the reader is made; libarchive decodes no member's data while it only
// lists. readMembers reads in a pass of its own, in archive order, so that
// a solid block is decoded once however many of its members are wanted; it
// starts a new pass rather than decode large unwanted members lying between
// two wanted ones (libarchive decodes what it skips once it has begun to
// decode), and after a decoding error, which ends a libarchive pass.
//
// What a member is checked against: libarchive checks every member's bytes
// against the CRC-32 the header stores and keeps that CRC to itself, so the
// listing has none (hasCrc is false) and a member whose bytes fail it is
// CrcMismatch. A member larger than the caller's limit is not decoded; of
// the others no more than the listed size is kept. What the library
// cannot decode it says when it reaches the block, and the problem then
// names the method ("Deflate64", "PPMd+BCJ") from a table of 7z method ids;
// the memory its decoders take (dictionaries, models) is the library's
// business, as are its limits, which differ between its versions.
//
// Non-ASCII member names need setArchiveNameLocale (libarchive_rar.h).
#pragma once

#include <memory>

#include "archive/archive_reader.h"
#include "core/byte_source.h"

/// True when the bytes begin with the 7z signature.
bool hasSevenZipSignature(const ByteSource& bytes);

/// A reader over the archive's bytes, which the caller keeps readable (in
/// memory, or its file open) while the reader is used. Never null: a reader
/// whose archive cannot be listed says why in problem(), with no members.
/// An Unsupported problem's text is the method's name alone.
std::unique_ptr<ArchiveReader> openLibarchive7z(const ByteSource& bytes);
