// The fields of the state folder's record files (the placement journal and
// the run log): numbers in decimal and paths as " LENGTH:BYTES", so that any
// byte may stand in a path; and the size and CRC-32 a record checks a file
// against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

/// A path as " LENGTH:BYTES".
std::string pathField(const std::string& path);

/// Reads the digits of a number at *at (after blanks), with a leading '-'
/// when `allowSign`; false without any digit.
bool takeNumber(const std::string& text, std::size_t* at, std::uint64_t* value, bool allowSign = false);

/// Reads a path written by pathField; false for a cut or overlong one.
bool takePath(const std::string& text, std::size_t* at, std::string* path);

/// The size and CRC-32 of the file at `path`, read whole; false when it
/// cannot be opened or read to its end.
bool fileSizeAndCrc(const std::string& path, std::uint64_t* size, std::uint32_t* crc);
