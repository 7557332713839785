// The hashes a DAT may list for a rom besides its CRC-32 (SHA-1, MD5,
// SHA-256), kept as bytes, and their computation over an image's bytes.
// Computed only for what a DAT gives: a run whose table lists none pays
// nothing for them. All but the computation is header-only, so that the
// DAT reader, which reads them, stays a library of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

/// Bits of RomHashes::kinds.
constexpr unsigned hashSha1 = 1, hashMd5 = 2, hashSha256 = 4;

struct RomHashes {
  unsigned kinds = 0;  ///< which of the three are given
  unsigned char sha1[20] = {};
  unsigned char md5[16] = {};
  unsigned char sha256[32] = {};
};

/// The `kinds` asked for of `size` bytes.
RomHashes computeHashes(const unsigned char* data, std::size_t size, unsigned kinds);

/// Bytes of a hash of `kind` (0 for no kind).
inline std::size_t hashSize(unsigned kind) {
  return kind == hashSha1 ? 20 : kind == hashMd5 ? 16 : kind == hashSha256 ? 32 : 0;
}

inline const unsigned char* hashBytes(const RomHashes& hashes, unsigned kind) {
  return kind == hashSha1 ? hashes.sha1 : kind == hashMd5 ? hashes.md5 : hashes.sha256;
}

/// The name of a hash kind: "SHA-1", "MD5", "SHA-256".
inline const char* hashName(unsigned kind) {
  return kind == hashSha1 ? "SHA-1" : kind == hashMd5 ? "MD5" : "SHA-256";
}

/// Takes a hash of `kind` from its hexadecimal text (either case, exactly
/// twice as many digits as the hash has bytes). False, and nothing taken,
/// for any other text.
inline bool takeHexHash(RomHashes* hashes, unsigned kind, const unsigned char* text, std::size_t length) {
  std::size_t size = hashSize(kind);
  if (size == 0 || length != 2 * size) return false;
  auto digit = [](unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  unsigned char bytes[32];
  for (std::size_t i = 0; i < size; ++i) {
    int high = digit(text[2 * i]);
    int low = digit(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    bytes[i] = static_cast<unsigned char>(high * 16 + low);
  }
  std::memcpy(const_cast<unsigned char*>(hashBytes(*hashes, kind)), bytes, size);
  hashes->kinds |= kind;
  return true;
}

/// The kinds both hold whose bytes differ, as a bit set (0: they agree on
/// every hash both hold).
inline unsigned differingHashes(const RomHashes& given, const RomHashes& computed) {
  unsigned differing = 0;
  for (unsigned kind : {hashSha1, hashMd5, hashSha256}) {
    if ((given.kinds & computed.kinds & kind) == 0) continue;
    if (std::memcmp(hashBytes(given, kind), hashBytes(computed, kind), hashSize(kind)) != 0) differing |= kind;
  }
  return differing;
}

/// A hash of `kind` in lower-case hexadecimal; empty when not held.
inline std::string hashText(const RomHashes& hashes, unsigned kind) {
  if ((hashes.kinds & kind) == 0) return std::string();
  static const char digits[] = "0123456789abcdef";
  const unsigned char* bytes = hashBytes(hashes, kind);
  std::string text;
  for (std::size_t i = 0; i < hashSize(kind); ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  return text;
}
