// Test-side writer of RAR archives in the version 2 block format: marker,
// main header, one file block per member (with valid header CRCs, as other
// decoders check them) and an end block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/rar20_encoder.h"

/// What one member of an archive to build is to hold and say in its header.
struct RarMemberPlan {
  std::string name;
  std::vector<std::uint8_t> packed;
  std::uint32_t unpackedSize = 0;
  std::uint32_t crc = 0;
  std::uint8_t version = 20;
  std::uint8_t method = 0x33;  // 0x30 stored
  std::uint16_t flags = 0;     // 0x10: continues the solid stream
};

/// A member holding an encoder's output (its size and CRC from plain).
RarMemberPlan compressedMember(const std::string& name, const rar20::EncodedMember& m);
/// A stored member.
RarMemberPlan storedMember(const std::string& name, const std::vector<std::uint8_t>& data);

std::vector<std::uint8_t> buildRarArchive(const std::vector<RarMemberPlan>& members, bool solid);

/// Writes bytes to a file; false on failure.
bool writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
