// Reader for 7z archives. The archive's header is read here: it gives the
// listing, and it tells before anything is decoded whether a member can be
// decoded at all (encrypted, a method libarchive lacks) and within what
// memory. libarchive, restricted to the 7z format, then decodes the members
// in one pass: every method and filter it knows, with the CRC of each
// member's bytes checked. An archive whose header or decoding would take
// more memory than the limits in sevenzip_limits.h is refused before the
// memory is taken, so a hostile header cannot make the program allocate
// without bound.
//
// The archive is read from a block in memory or from an open FILE*, never
// opened by name. The reader writes no messages: every call returns a status
// and, for a failure, a problem for the caller to report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

/// How a call, or the extraction of one member, ended.
enum class SevenZipStatus {
  Ok,
  NotSevenZip,    ///< the bytes do not begin with the 7z signature
  Unreadable,     ///< the file cannot be positioned or read
  Truncated,      ///< the archive ends before the header its start names (a cut file)
  Damaged,        ///< the archive's bytes contradict each other, or decoding failed
  Encrypted,      ///< the headers (whole archive) or the member's data are encrypted
  Unsupported,    ///< a method or arrangement of coders that cannot be decoded; see method
  TooMuchMemory,  ///< decoding would take more memory than the reader allows
  CrcMismatch,    ///< the member's bytes fail their CRC
  TooLarge,       ///< the member is larger than the caller's limit; it is not decoded
  NoMemory,       ///< memory for the archive's tables or a member ran out
};

/// What a failure has to say: `message` is static text (null on success),
/// e.g. "Header CRC error"; `method` names, for Unsupported, the method or
/// arrangement that cannot be decoded (e.g. "Deflate64"), and is empty
/// otherwise.
struct SevenZipProblem {
  const char* message = nullptr;
  char method[40] = {};
};

/// One item of the archive's file list, in the header's order.
struct SevenZipMember {
  const char* name = "";       ///< UTF-8, "/" between folders; owned by the archive
  std::uint64_t size = 0;      ///< unpacked size (0 without data)
  std::uint32_t crc = 0;       ///< the stored CRC-32 of the data, when hasCrc
  bool hasCrc = false;
  bool hasData = false;        ///< a data stream: the only members an extraction offers
  bool folder = false;         ///< a folder (no data)
  bool anti = false;           ///< an anti-item: a deletion recorded by an update (no data)
  bool link = false;           ///< a symbolic link: its data is the target, never offered
  bool encrypted = false;      ///< its data is encrypted
};

/// An open archive: the parsed header and the input. Made by one of the
/// open functions, given back with sevenZipClose.
struct SevenZipArchive;

/// Opens an archive held in memory; bytes must stay valid until
/// sevenZipClose. On any failure *archive is nullptr and the status says
/// why (Encrypted when the headers are encrypted: nothing can be listed).
SevenZipStatus sevenZipOpenMemory(const unsigned char* bytes, std::size_t size, SevenZipArchive** archive,
                                  SevenZipProblem* problem);

/// Opens an archive from a file the caller has opened for reading (through
/// platform's openFile) and closes after sevenZipClose. The reader positions
/// and reads it as it needs.
SevenZipStatus sevenZipOpenFile(FILE* file, SevenZipArchive** archive, SevenZipProblem* problem);

/// The number of items in the file list, and the item at index (below it).
std::size_t sevenZipMemberCount(const SevenZipArchive* archive);
const SevenZipMember& sevenZipMember(const SevenZipArchive* archive, std::size_t index);

/// Whether the listing is the whole archive: null when the header that the
/// start header names (CRC-checked, every member listed from it) ends at
/// the file's last byte, as 7z writers put it; else why not, a static text.
const char* sevenZipListingFlaw(const SevenZipArchive* archive);

/// Receives the wanted members of sevenZipExtractMembers, in archive order.
struct SevenZipMemberSink {
  void* context = nullptr;
  /// Whether the member at index is wanted. Asked once for each member with
  /// data (hasData and not a link), in order.
  bool (*wants)(void* context, std::size_t index, const SevenZipMember& member) = nullptr;
  /// Called once for every wanted member. On Ok, data holds exactly
  /// member.size bytes that checked against the member's CRC; it belongs to
  /// the reader and is valid only during the call. Otherwise data is nullptr
  /// and problem says why (TooLarge, Encrypted, Unsupported, TooMuchMemory,
  /// CrcMismatch, Damaged, NoMemory, Unreadable).
  void (*take)(void* context, std::size_t index, SevenZipStatus status, const unsigned char* data,
               const SevenZipProblem& problem) = nullptr;
};

/// Extracts the wanted members in one pass over the archive: the members of
/// a solid block are decoded once, in order, however many of them are
/// wanted. A member larger than maxSize is passed over without being decoded
/// into memory (TooLarge); members nobody wants are skipped, and where
/// decoding them would cost more than starting again behind them (members
/// of blocks of their own, as in a non-solid archive) they are not decoded
/// at all. Every wanted member gets exactly one take call.
void sevenZipExtractMembers(SevenZipArchive* archive, std::uint64_t maxSize, const SevenZipMemberSink& sink);

/// Releases everything the archive holds (not the caller's bytes or FILE*).
/// Null is allowed.
void sevenZipClose(SevenZipArchive* archive);
