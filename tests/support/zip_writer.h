// A tiny ZIP writer for building test archives: stored or deflated members,
// an optional data descriptor behind each member and an optional archive
// comment. Every header says "version 2.0, MS-DOS", as common tools write.
#pragma once

#include <string>
#include <vector>

struct ZipMember {
  std::string name;
  std::string data;
  bool deflate = false;         // raw deflate (zlib, level 9) instead of stored
  bool dataDescriptor = false;  // sizes and CRC behind the data (flag bit 3)
};

/// The bytes of a ZIP archive holding the members in order, then the
/// central directory and the end record with the comment.
std::string makeZip(const std::vector<ZipMember>& members, const std::string& comment = "");

/// Raw deflate (no zlib or gzip wrapper) of data at the given level.
std::string deflateRaw(const std::string& data, int level = 9);
