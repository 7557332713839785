// Reader for RAR archives of the version 2 block format (RAR 1.5 to 4.x
// archives): lists the file entries of an archive and extracts one member,
// stored or compressed with the RAR 2.0 method, into a new buffer. It reads
// the archive's bytes from a ByteSource, held in memory or an open file, and
// never opens a file itself; every call reads only while it runs, so the
// caller keeps the source's bytes alive (its file open) for the call. It
// writes no messages; the caller turns its results into messages.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/byte_source.h"

/// One file entry of a listing. Entries stand in archive order.
struct RarEntry {
  char* name;              // up to the first zero byte, at most 259 bytes; owned
  std::uint16_t nameSize;  // the header's name size, cut to 259
  std::uint32_t packedSize;
  std::uint32_t unpackedSize;
  std::uint8_t hostOs;
  std::uint32_t fileCrc;   // as stored, never verified
  std::uint32_t fileTime;  // as stored, not decoded
  std::uint8_t unpackVersion;
  std::uint8_t method;     // 0x30 stored, anything else compressed
  std::uint32_t attributes;
  RarEntry* next;
};

/// Lists every file block of the archive in `source`. Returns the number of
/// entries and sets *head to the first (nullptr when none). 0 means the
/// bytes cannot be read, are not a RAR archive or hold no file block.
/// Release the chain with rarFreeList. When `flaw` is given it is set to
/// null if the listing is the whole archive (the block chain followed to
/// the end block or exactly to the end of the file, every file header
/// whole with its CRC right), else to why not, a static text.
int rarListArchive(const ByteSource& source, RarEntry** head, const char** flaw = nullptr);

/// Releases every entry of a chain and its name; nullptr is allowed.
void rarFreeList(RarEntry* head);

/// What an extraction made of a wanted member.
enum class RarMemberStatus {
  Extracted,           ///< the block holds the member's bytes
  Failed,              ///< not found or not reached, too large, or no memory
  UnsupportedVersion,  ///< it, or a solid member before it, needs another decompressor
};

/// Extracts the first member whose name matches memberName (ASCII letters
/// in any case; "\", "/" and "_" match one another). Extracted: *data is a
/// new block of exactly the member's unpacked size (release it with
/// std::free) and *delivered the bytes that came out, equal to the size when
/// all went well, below it when the packed data ended early. Otherwise
/// *data is nullptr, *delivered 0 and nothing stays allocated; a member
/// whose unpacked size is above maxSize fails without allocating, and one
/// that needs a decompressor version other than 2.0 (stored: 1.3 to 2.0)
/// gives UnsupportedVersion. In a solid archive every compressed member
/// before the wanted one is decoded too, so the work grows with the members
/// before it.
RarMemberStatus rarExtractMember(const ByteSource& source, const char* memberName, std::uint32_t maxSize,
                                 unsigned char** data, std::uint32_t* delivered);

/// Receives the wanted members of a one-pass extraction, in archive order.
struct RarMemberSink {
  void* context = nullptr;
  /// Whether the file member at this position of the listing (0 for the
  /// first) is wanted.
  bool (*wants)(void* context, std::size_t index) = nullptr;
  /// Called once for every wanted member. The pass reads on from the same
  /// source afterwards, so the callee leaves its bytes alive (its file
  /// open). On Extracted, data is a new block of exactly the member's
  /// unpacked size that the callee releases with std::free, and delivered
  /// the bytes that came out; otherwise data is nullptr and delivered 0.
  void (*take)(void* context, std::size_t index, RarMemberStatus status, unsigned char* data,
               std::uint32_t delivered) = nullptr;
};

/// Extracts every wanted member of the `memberCount` file members that
/// rarListArchive gave for the same source, in one pass: a solid archive's
/// stream is decoded once, so the work stays linear in the archive however
/// many of its members are wanted (extracting them one by one with
/// rarExtractMember would decode the members before each one again).
/// Members above maxSize fail without allocating. Every wanted member gets
/// exactly one take call, also when the archive ends early.
void rarExtractMembers(const ByteSource& source, std::size_t memberCount, std::uint32_t maxSize,
                       const RarMemberSink& sink);

/// The reader's name comparison, as described at rarExtractMember.
bool memberNamesMatch(const char* wanted, const char* name);
