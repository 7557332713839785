// Test-side writer of RAR5 archives with stored members (the format is
// public: block headers each with its CRC-32, numbers as variable-length
// integers). It writes what the tests need: single archives, and sets of
// volumes with a member split between them.
#pragma once

#include <string>
#include <utility>
#include <vector>

/// One stored member: its name (UTF-8, "/" between folders) and bytes.
using Rar5Member = std::pair<std::string, std::string>;

/// A single RAR5 archive holding the members, stored; `encrypted` gives
/// every member an encryption record (its data stays plain, which no
/// reader without the password can tell).
std::string makeRar5(const std::vector<Rar5Member>& members, bool encrypted = false);

/// A set of `volumes` RAR5 volumes (at least 2) holding one stored member,
/// its bytes split evenly between them.
std::vector<std::string> makeRar5Volumes(const Rar5Member& member, std::size_t volumes);
