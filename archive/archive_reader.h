// One interface for the readers of every archive format: what an archive
// holds (its listing, and whether that listing is the whole of it), its
// members' bytes, each checked against its own check value, and the reason
// in words when something cannot be read. A loader above works with this
// alone; adding a format is one adapter behind it and one line where the
// format is recognised.
//
// A reader is given its bytes already opened (one or more volumes, each a
// ByteSource) and never opens a file itself. It writes no messages: every
// failure is a status and a problem text for the caller to report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/// How an archive, or the reading of one member, stands.
enum class ArchiveStatus {
  Ok,
  Unreadable,   ///< a volume's bytes cannot be read
  Damaged,      ///< the archive's bytes contradict each other, or decoding failed
  Incomplete,   ///< a volume is missing or the archive ends early: members are lost
  Encrypted,    ///< headers (whole archive) or the member's data are encrypted
  Unsupported,  ///< a method or arrangement the library cannot decode
  CrcMismatch,  ///< the member's bytes fail their stored check
  TooLarge,     ///< the member is larger than the caller's limit; not read whole
  NoMemory,
};

/// What a failure has to say: the status and a short reason in words
/// (empty when all is well), e.g. "solid member the library cannot reach".
struct ArchiveProblem {
  ArchiveStatus status = ArchiveStatus::Ok;
  std::string text;
  bool ok() const { return status == ArchiveStatus::Ok; }
};

/// One member of the listing, in archive order.
struct ArchiveMember {
  std::string name;             ///< UTF-8, "/" between folders
  std::uint64_t size = 0;       ///< unpacked size, as the listing states it
  std::uint64_t packedSize = 0; ///< bytes it takes in the archive (all volumes)
  std::uint32_t crc = 0;        ///< the stored CRC-32 of the whole member, when hasCrc
  bool hasCrc = false;          ///< false where the format stores another check (RAR5's BLAKE2sp) or none
  bool encrypted = false;
  bool folder = false;
};

/// Receives the members of ArchiveReader::readMembers, in archive order.
class ArchiveMemberSink {
 public:
  virtual ~ArchiveMemberSink() = default;
  /// Whether the member at index (of members()) is wanted; asked once for
  /// every member that is not a folder, in order, before any is read (so
  /// that a reader decodes no further than the last wanted member).
  virtual bool wants(std::size_t index, const ArchiveMember& member) = 0;
  /// Called once for every wanted member. On Ok, data holds exactly
  /// member.size bytes that passed the member's check (its CRC-32, or the
  /// format's own check where it has no CRC-32); they belong to the reader
  /// and are valid only during the call. Otherwise data is null and
  /// problem says why.
  virtual void take(std::size_t index, const ArchiveMember& member, const unsigned char* data,
                    const ArchiveProblem& problem) = 0;
};

class ArchiveReader {
 public:
  virtual ~ArchiveReader() = default;

  /// The format's name for messages and logs, e.g. "RAR5".
  virtual const char* formatName() const = 0;

  /// The members, as the archive's headers list them (read when the reader
  /// was made, before any data is decoded).
  virtual const std::vector<ArchiveMember>& members() const = 0;

  /// True when the listing is the whole archive: every header was read and
  /// checked, the archive's end was found, and no member runs into a
  /// missing volume. Only a complete listing proves what an archive holds.
  virtual bool complete() const = 0;

  /// Why the archive cannot be read, or its listing is not complete (Ok
  /// with empty text when neither).
  virtual const ArchiveProblem& problem() const = 0;

  /// Reads the wanted members in one pass over the archive: the members of a
  /// solid archive are decoded once, in order, however many are wanted. A
  /// member whose listed size is above maxSize is not decoded (TooLarge);
  /// for the others at most maxSize + 1 bytes are kept, so memory stays
  /// bounded whatever the headers claim. Every wanted member gets exactly
  /// one take call. May be called again for another pass.
  virtual void readMembers(std::uint64_t maxSize, ArchiveMemberSink& sink) = 0;
};

/// Reads one member (index of members()) into *out, through readMembers: Ok
/// with exactly its bytes, or the problem. In a solid archive the members
/// before it are decoded too; to read several, use readMembers.
ArchiveProblem readArchiveMember(ArchiveReader& reader, std::size_t index, std::uint64_t maxSize,
                                 std::vector<unsigned char>* out);
