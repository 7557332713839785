// Helpers of the RAR tests: data to compress, temporary files, and the
// outside decoder (node-unrar-js) as a cross-check.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rartest {

/// Text-like bytes: words from a small vocabulary, so LZ finds matches of
/// every length and distance.
std::vector<std::uint8_t> textData(std::size_t size, std::uint32_t seed);
/// Interleaved samples of `channels` slowly changing waves with noise.
std::vector<std::uint8_t> audioData(std::size_t size, int channels, std::uint32_t seed);
/// Bytes without structure.
std::vector<std::uint8_t> noiseData(std::size_t size, std::uint32_t seed);

/// A path in this process's temporary folder (made on first use, removed
/// when the process ends).
std::string tempPath(const std::string& name);

struct OutsideMember {
  std::string name;
  std::uint32_t size = 0;
  std::uint32_t crc = 0;
};

/// Extracts every member with node-unrar-js. Returns false and sets
/// *skipReason when node or the package is missing; a decoding failure
/// gives true with *error set.
bool outsideExtract(const std::string& archive, std::vector<OutsideMember>* members,
                    std::string* error, std::string* skipReason);

}  // namespace rartest
