// CRC-32 (the polynomial of ZIP, gzip and the image table) of bytes in
// memory. Every checksum the program computes goes through here, so that
// one fast implementation serves them all: libdeflate's, which folds with
// carry-less multiplication where the processor has it.
#pragma once

#include <cstddef>
#include <cstdint>

/// The CRC-32 of `size` bytes at `data` (any bytes when size is 0).
std::uint32_t crc32Of(const void* data, std::size_t size);

/// The CRC-32 of some bytes followed by `size` more at `data`, from the CRC
/// of the first ones: crc32Of(a + b) == crc32Extend(crc32Of(a), b).
std::uint32_t crc32Extend(std::uint32_t crc, const void* data, std::size_t size);

/// The CRC-32 of two runs of bytes one after the other, from the CRC of
/// each and the length of the second, without reading either again.
std::uint32_t crc32Joined(std::uint32_t first, std::uint32_t second, std::uint64_t secondSize);
