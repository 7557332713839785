// One reading of a 7z archive by libarchive, restricted to its 7z format
// and fed by callbacks over the archive's block in memory or the caller's
// FILE*: libarchive never opens a file itself. The pass moves forward only;
// the extraction starts a new one to jump over members it does not want.
#pragma once

#include <cstddef>
#include <cstdint>

#include "archive/sevenzip_archive.h"

struct archive;

struct SevenZipPass {
  struct archive* handle = nullptr;
  SevenZipArchive* source = nullptr;
  std::uint64_t position = 0;  // of the input, for the callbacks
  std::size_t nextEntry = 0;   // members whose header libarchive has given
  bool started = false;        // libarchive has decoded data in this pass
  std::size_t folder = 0;      // when started: the folder it decodes
  std::uint64_t offset = 0;    // and how far into the folder's output
  bool broken = false;         // a call failed; the pass can go no further
  unsigned char block[65536];  // a FILE*'s bytes for libarchive
};

/// Starts a pass at the archive's beginning; false (NoMemory when
/// *outOfMemory) when libarchive cannot start.
bool startSevenZipPass(SevenZipPass* pass, SevenZipArchive* source, bool* outOfMemory);

/// Ends the pass; a pass never started is allowed.
void endSevenZipPass(SevenZipPass* pass);

/// Moves the pass up to member `index`, whose header becomes the current
/// one; the members passed are skipped (decoded when libarchive must).
/// Ok, or the failure: the pass is broken unless libarchive only gave the
/// member another size than the listing.
SevenZipStatus advanceSevenZipPass(SevenZipPass* pass, std::size_t index, SevenZipProblem* problem);

/// Reads the current member's data into dest (exactly size bytes, the
/// listed size): Ok, CrcMismatch when libarchive found the CRC wrong, or a
/// failure (the pass is then broken).
SevenZipStatus readSevenZipMemberData(SevenZipPass* pass, std::size_t index, unsigned char* dest,
                                      SevenZipProblem* problem);
