/*
 * Computes the SHA-1, MD5 and SHA-256 hashes of an image's bytes with Nettle, running each one
 * only when its bit is set in the requested kinds and leaving the other arrays zeroed.
 */
#include "core/rom_hashes.h"

#include <nettle/md5.h>
#include <nettle/sha1.h>
#include <nettle/sha2.h>

RomHashes computeHashes(const unsigned char* data, std::size_t size, unsigned kinds) {
  RomHashes hashes;
  if ((kinds & hashSha1) != 0) {
    sha1_ctx context;
    sha1_init(&context);
    sha1_update(&context, size, data);
    sha1_digest(&context, sizeof hashes.sha1, hashes.sha1);
  }
  if ((kinds & hashMd5) != 0) {
    md5_ctx context;
    md5_init(&context);
    md5_update(&context, size, data);
    md5_digest(&context, sizeof hashes.md5, hashes.md5);
  }
  if ((kinds & hashSha256) != 0) {
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, size, data);
    sha256_digest(&context, sizeof hashes.sha256, hashes.sha256);
  }
  // Bits outside the three known kinds are dropped, so kinds names only the hashes actually filled
  // in.
  hashes.kinds = kinds & (hashSha1 | hashMd5 | hashSha256);
  return hashes;
}
