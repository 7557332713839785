// Shared pieces of the end-to-end tests: known entries to steer fixture
// images to, and the part of the console output after the preamble.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "support/a78_image.h"
#include "support/program_runner.h"

// Public-domain entries of the table, with their CRCs.
constexpr const char* colorSelector = "Color Selector Demo (2003) (PD)";
constexpr std::uint32_t colorSelectorCrc = 0xd98bc2f8;
constexpr const char* senso2 = "Senso 7800 DX2 (2001) (Tavin Orlek) (PD)";
constexpr std::uint32_t senso2Crc = 0x25325142;
constexpr const char* senso3 = "Senso 7800 DX3 (2003) (Tavin Orlek) (PD)";
constexpr std::uint32_t senso3Crc = 0xd01553ff;

/// Headered images of two of them, as most tests put them in a collection.
inline const std::string colorImage = makeA78Image(16512, colorSelectorCrc);
inline const std::string sensoImage = makeA78Image(32896, senso2Crc);

/// CRC-32 of `bytes` from offset `from` on (from 128 skips an A78 header).
inline std::uint32_t crcOf(const std::string& bytes, std::size_t from = 0) {
  const auto* data = reinterpret_cast<const Bytef*>(bytes.data() + from);
  return static_cast<std::uint32_t>(crc32(0L, data, static_cast<uInt>(bytes.size() - from)));
}

/// The path separator of the program under test: "\" for the Windows build
/// (under wine), "/" for the native one.
inline char programSeparator() { return underRunner() ? '\\' : '/'; }

/// `text` with every "\" turned into programSeparator(): expectations are
/// written with "\" and hold for both builds.
inline std::string withSeparators(std::string text) {
  for (char& c : text) c = c == '\\' ? programSeparator() : c;
  return text;
}

/// The console output from the first "Scanning" line of the walk on.
inline std::string afterPreamble(const std::string& out) {
  std::size_t at = out.find(withSeparators("Scanning .\\*"));
  return at == std::string::npos ? "<no scanning line>" + out : out.substr(at);
}

/// A scan log line for an image CRC and a file name (extension dropped).
inline std::string scanLine(std::uint32_t crc, const std::string& name) {
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", crc);
  return "\"" + std::string(hex) + " " + name + "\",\n";
}
