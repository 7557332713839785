// The open 7z archive, shared by the opening, the listing and the
// extraction: where its bytes come from, its parsed header and the verdict
// on each folder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "archive/sevenzip_layout.h"
#include "archive/sevenzip_reader.h"

struct SevenZipArchive {
  const unsigned char* bytes = nullptr;  // the archive in memory, or
  FILE* file = nullptr;                  // the caller's open file
  std::uint64_t size = 0;                // of the whole archive
  std::uint64_t headerEnd = 0;           // where the header the start header names ends
  SevenZipLayout layout;
  std::vector<SevenZipStatus> folderStatus;  // judgeSevenZipFolder's verdict
  std::vector<SevenZipProblem> folderProblem;
};

/// Reads the archive's start header and header into archive->layout and
/// judges every folder; the problem is filled on failure.
SevenZipStatus openSevenZipArchive(SevenZipArchive* archive, SevenZipProblem* problem);

/// Reads count bytes at offset of the archive into dest; false when they
/// cannot be read.
bool readSevenZipBytes(SevenZipArchive* archive, std::uint64_t offset, std::size_t count, unsigned char* dest);

/// Decodes a folder of one Copy, LZMA or LZMA2 coder (an encoded header,
/// judged by judgeSevenZipHeaderFolder) from `packed` into exactly
/// out->size() bytes; false when the data do not decode to that many.
bool decodeSevenZipHeaderFolder(const SevenZipCoder& coder, const std::vector<unsigned char>& packed,
                                std::vector<unsigned char>* out);
