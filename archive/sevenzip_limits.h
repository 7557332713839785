// How much memory a 7z archive may make the program take, checked on the
// header before libarchive sees the archive.
//
// libarchive's 7z reader (3.6) takes memory where a header tells it to:
// liblzma's dictionary for LZMA and LZMA2 (its raw decoder has no memory
// limit), PPMd's model (Ppmd7_Alloc of the size in the coder's properties),
// the three side streams of a BCJ2 block (each read whole into a buffer of
// its stated size), the symbolic link target it reads while listing (the
// member's size), the header itself (its buffers grow to the largest piece
// of the header it asks for) and its tables (an array entry per file,
// folder and stream, sized by counts that it checks only against 100
// million). Everything else it decodes through a 64 KiB buffer. So the
// checks are on exactly these, with limits that every archive made for a
// collection of images stays far below:
//
// - a coder's decoding memory at most 64 MiB and 1 MiB for its own tables:
//   the LZMA2 dictionary of 7-Zip's strongest level (-mx=9, which 7-Zip
//   shrinks for smaller data) passes, and so does PPMd's model of level 7;
//   level 9's 192 MiB model is refused. liblzma's own figure
//   (lzma_raw_decoder_memusage) is used for LZMA and LZMA2;
// - the BCJ2 side streams of one block at most 64 MiB together;
// - a link target at most 64 KiB (a path is at most 4 KiB);
// - the header at most 16 MiB packed and 16 MiB unpacked (some 150,000
//   members with their names), and libarchive's tables at most 32 MiB by
//   the reckoning of tableMemory.
//
// Listing takes the header (at most twice 16 MiB) plus the header's own
// decoder, whose dictionary 7-Zip keeps at 1 MiB; extraction adds one block's
// decoder, libarchive's tables and the member being extracted.
#pragma once

#include <cstdint>

constexpr std::uint64_t sevenZipCoderMemoryLimit = (64u << 20) + (1u << 20);
constexpr std::uint64_t sevenZipBcj2StreamsLimit = 64u << 20;
constexpr std::uint64_t sevenZipLinkTargetLimit = 64u << 10;
constexpr std::uint64_t sevenZipHeaderLimit = 16u << 20;
constexpr std::uint64_t sevenZipTableMemoryLimit = 32u << 20;

/// Upper bounds of what libarchive 3.6's tables take per item, allocation
/// overhead included: a file's entry (96 bytes) and its flag bytes; a folder
/// (112 bytes) with up to four coders of 40 bytes and its small arrays; a
/// packed stream's size, position and digest; an unpacked stream's size and
/// digest.
constexpr std::uint64_t sevenZipFileTableBytes = 128;
constexpr std::uint64_t sevenZipFolderTableBytes = 512;
constexpr std::uint64_t sevenZipStreamTableBytes = 32;
