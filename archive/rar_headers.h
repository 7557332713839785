// The block headers of RAR archives of both formats — RAR 1.5 to 4.x
// ("Rar!\x1a\x07\x00") and RAR5 ("Rar!\x1a\x07\x01\x00") — walked over
// every volume of a set without decoding any data: the listing (names,
// sizes, CRC-32s, encryption, folders) and whether it is the whole archive.
// libarchive decodes the data but keeps the stored CRC-32 to itself; this
// walk gives it to the reader, which checks every member's bytes against it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "archive/archive_reader.h"
#include "core/byte_source.h"

enum class RarFormat { None, Rar4, Rar5 };

constexpr std::size_t rarSignatureBytes = 8;

/// The format whose signature the bytes begin with (at least
/// rarSignatureBytes of them, or what the file holds).
RarFormat rarFormatOf(const unsigned char* start, std::size_t size);

/// What the reader needs of a member besides the listing.
struct RarMemberFacts {
  std::uint8_t unpackVersion = 0;  ///< RAR 1.5-4.x: 29 for the RAR 2.9 method; RAR5: 50 or 70
  bool stored = false;             ///< no compression
  bool solidFollower = false;      ///< RAR 1.5-4.x: continues the previous member's solid stream
  bool link = false;               ///< a symbolic link (Unix hosts), or RAR5's other redirections
  /// RAR 2.9: the memory in MiB the PPMd model at the start of the member's
  /// data asks for (1 to 256), 0 when it starts with LZSS or is stored.
  unsigned ppmdMegabytes = 0;
};

struct RarListing {
  RarFormat format = RarFormat::None;
  std::vector<ArchiveMember> members;
  std::vector<RarMemberFacts> facts;  ///< one per member
  bool solid = false;
  std::size_t volumesUsed = 0;        ///< volumes the archive spans (up to its last)
  bool complete = false;
  ArchiveProblem problem;             ///< why it is not complete, or cannot be read
};

/// Walks the headers of the volumes in order (the first must begin with a
/// signature; a single archive is one volume). A header that fails its CRC,
/// lies beyond its volume or contradicts itself ends the walk: the members
/// before it stay listed, and the listing is not complete.
RarListing listRarHeaders(const std::vector<ByteSource>& volumes);
