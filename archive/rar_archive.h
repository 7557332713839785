// Block-level access to a RAR archive's bytes, shared by the listing and the
// extraction: the marker test, the block scan and the packed-data reads,
// each at its own offset of the caller's source.
#pragma once

#include <cstdint>

#include "core/byte_source.h"

constexpr std::uint32_t rarMaxNameSize = 259;

/// The 32-byte fixed part of a file block; fields past the end of the file
/// read as zero.
struct RarFileHeader {
  std::uint16_t headerCrc;
  std::uint8_t blockType;
  std::uint16_t flags;
  std::uint16_t headerSize;
  std::uint32_t packedSize;
  std::uint32_t unpackedSize;
  std::uint8_t hostOs;
  std::uint32_t fileCrc;
  std::uint32_t fileTime;
  std::uint8_t unpackVersion;
  std::uint8_t method;
  std::uint16_t nameSize;  // cut to 259
  std::uint32_t attributes;
};

struct RarArchive {
  ByteSource source = ByteSource::inMemory(nullptr, 0);  // the caller's
  std::uint16_t mainFlags = 0;
  std::uint64_t blockStart = 0;
  std::uint64_t nextBlock = 0;  // where the scan goes on
  RarFileHeader header = {};
  char name[rarMaxNameSize + 1] = {};
  std::uint64_t packedAt = 0;    // where readPackedData reads on
  std::uint32_t packedLeft = 0;  // of the current member, for readPackedData
  /// Why the scan ended short of the archive's end, or null: it reached the
  /// end block, or the end of the file exactly, with every file header
  /// whole and its CRC right.
  const char* flaw = nullptr;
  /// The scan passed the archive's end block: what follows is no part of it.
  bool pastEndBlock = false;
};

constexpr std::uint16_t rarSolidArchive = 0x08;
constexpr std::uint16_t rarDataFollows = 0x8000;
constexpr std::uint8_t rarStoredMethod = 0x30;

/// Starts on the archive whose bytes `source` gives (a copy of it is kept;
/// the caller keeps its bytes alive, or its file open, while the archive is
/// read): runs the marker test and reads the main header; positions the
/// scan at the first block. False on any failure.
bool openRarArchive(RarArchive* archive, const ByteSource& source);

/// Finds the next file block from the scan position and fills header and
/// name. False when the scan ends: end of file, a header size below 7 or
/// a block of type 0x77; `flaw` then tells whether that was the archive's
/// true end. A file header cut short or failing its CRC is still returned
/// (the listing goes on as it always did), and noted in `flaw`.
bool readNextFileBlock(RarArchive* archive);

/// Points readPackedData at the current member's packed data and sets the
/// count it may deliver.
void startPackedData(RarArchive* archive);

/// Reads up to count bytes of the current member's packed data, never more
/// than are left of them; returns how many were read (0 when none are left).
std::uint32_t readPackedData(RarArchive* archive, unsigned char* dst, std::uint32_t count);
