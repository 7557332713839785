// What decoding a 7z folder takes: whether libarchive (3.6) can decode its
// coders at all, whether they are encrypted, and whether their memory stays
// within the limits of sevenzip_limits.h. Judged from the header alone,
// before libarchive sees the archive.
#pragma once

#include <cstddef>

#include "archive/sevenzip_layout.h"

/// The verdict on one folder: Ok (libarchive can decode it within the
/// limits), Encrypted, Unsupported (problem.method names the method or the
/// arrangement), TooMuchMemory, or Damaged (coder properties that no
/// decoder accepts). problem.message says what.
SevenZipStatus judgeSevenZipFolder(const SevenZipStreams& streams, const SevenZipFolder& folder,
                                   SevenZipProblem* problem);

/// The same for the folder of an encoded header, which the reader decodes
/// itself: one coder, Copy, LZMA or LZMA2, within the limits.
SevenZipStatus judgeSevenZipHeaderFolder(const SevenZipFolder& folder, SevenZipProblem* problem);

constexpr std::uint64_t sevenZipCopyId = 0x00;
constexpr std::uint64_t sevenZipLzmaId = 0x030101;
constexpr std::uint64_t sevenZipLzma2Id = 0x21;
constexpr std::uint64_t sevenZipPpmdId = 0x030401;
constexpr std::uint64_t sevenZipBzip2Id = 0x040202;
constexpr std::uint64_t sevenZipDeflateId = 0x040108;
constexpr std::uint64_t sevenZipBcjId = 0x03030103;
constexpr std::uint64_t sevenZipBcj2Id = 0x0303011B;
constexpr std::uint64_t sevenZipDeltaId = 0x03;

/// 7zAES, or the two other ciphers 7z ids name.
bool sevenZipIsEncryption(const SevenZipCoder& coder);

/// A coder libarchive starts a folder with: Copy, LZMA, LZMA2, PPMd, BZip2,
/// Deflate.
bool sevenZipIsMainCoder(const SevenZipCoder& coder);

/// A filter libarchive puts behind LZMA or LZMA2: BCJ, PPC, IA64, ARM, ARMT,
/// SPARC (by their long ids) and Delta.
bool sevenZipIsLzmaFilter(const SevenZipCoder& coder);

/// Unsupported, with problem->method naming `only` or, when it is null, the
/// folder's coders joined by "+" (an unknown method by its id).
SevenZipStatus sevenZipUnsupported(const SevenZipFolder& folder, const SevenZipCoder* only,
                                   SevenZipProblem* problem);

/// Sets problem->message and returns status.
SevenZipStatus sevenZipFailed(SevenZipProblem* problem, SevenZipStatus status, const char* message);

/// Ok when a main coder's memory (liblzma's figure for LZMA and LZMA2,
/// PPMd's model, BZip2's tables) is within the limit; TooMuchMemory above
/// it, Damaged for properties no decoder accepts.
SevenZipStatus sevenZipJudgeCoderMemory(const SevenZipCoder& coder, SevenZipProblem* problem);

/// The memory liblzma takes to decode with this LZMA or LZMA2 coder, or 0
/// when its properties are not valid.
std::uint64_t sevenZipLzmaMemory(const SevenZipCoder& coder);
