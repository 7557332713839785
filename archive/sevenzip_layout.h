// The parts of a 7z header that the reader keeps: the packed streams, the
// folders (blocks) with their coders, the unpacked streams and the file
// list; and the parsing of the header's bytes into them. The parser accepts
// only what libarchive's 7z reader parses the same way, so that libarchive's
// view of an archive this reader accepts is the reader's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/sevenzip_reader.h"

/// One coder of a folder: the method's id (its bytes, most significant
/// first), its stream counts and properties.
struct SevenZipCoder {
  std::uint64_t id = 0;
  unsigned idSize = 0;  // bytes of the id; above 8 no method is known
  std::uint64_t inStreams = 1;
  std::uint64_t outStreams = 1;
  std::vector<unsigned char> properties;
};

struct SevenZipBindPair {
  std::uint64_t in = 0;
  std::uint64_t out = 0;
};

/// A folder: coders bound together, decoded as one stream that holds the
/// data of `unpackStreams` files one after the other (more than one: solid).
struct SevenZipFolder {
  std::vector<SevenZipCoder> coders;
  std::vector<SevenZipBindPair> bindPairs;
  std::vector<std::uint64_t> packedStreams;
  std::vector<std::uint64_t> unpackSizes;  // one per coder out stream
  std::uint64_t inStreams = 0;
  std::uint64_t outStreams = 0;
  std::size_t firstPackStream = 0;
  std::uint64_t unpackStreams = 1;
  bool crcDefined = false;
  std::uint32_t crc = 0;

  /// The size of the folder's output: the one out stream no pair binds.
  std::uint64_t size() const;
};

/// StreamsInfo: where the packed streams lie (offsets from the end of the
/// 32-byte start header) and what they unpack to.
struct SevenZipStreams {
  std::uint64_t packPos = 0;
  std::vector<std::uint64_t> packSizes;
  std::vector<std::uint64_t> packOffsets;
  std::vector<SevenZipFolder> folders;
  std::vector<std::uint64_t> streamSizes;  // the files' data, folder by folder
  std::vector<std::uint32_t> streamCrcs;
  std::vector<unsigned char> streamCrcDefined;
  std::uint64_t tableBytes = 0;  // what libarchive's tables take for these
};

/// Where a member's data lies: its folder and its offset in the folder's
/// output. folder is noFolder for members without data.
struct SevenZipPlace {
  std::size_t folder = 0;
  std::uint64_t offset = 0;
};
constexpr std::size_t sevenZipNoFolder = static_cast<std::size_t>(-1);

/// The whole header.
struct SevenZipLayout {
  SevenZipStreams streams;
  std::vector<SevenZipMember> members;
  std::vector<SevenZipPlace> places;
  std::vector<std::uint32_t> attributes;  // 0 where absent
  bool partialAttributes = false;         // some files have none: libarchive misreads the list
  std::string names;                      // the members' names, each ending in a zero byte
  std::uint64_t headerSize = 0;           // bytes of the unpacked header
};

/// Why a parse failed: Damaged (or NoMemory, TooMuchMemory for tables above
/// the limits) with a static message.
struct SevenZipFailure {
  SevenZipStatus status = SevenZipStatus::Damaged;
  const char* message = nullptr;
};

class SevenZipCursor;

/// StreamsInfo, from just behind its property id up to and including its
/// kEnd. headerOffset bounds the packed streams: they must end before the
/// header.
bool parseSevenZipStreams(SevenZipCursor* cursor, std::uint64_t headerOffset, SevenZipStreams* streams,
                          SevenZipFailure* failure);

/// FilesInfo, from just behind its property id up to and including its
/// kEnd, into layout->members, names and attributes.
bool parseSevenZipFiles(SevenZipCursor* cursor, SevenZipLayout* layout, SevenZipFailure* failure);

/// The members' places, flags and sizes from the streams, as libarchive
/// pairs files with streams; false when they do not fit.
bool placeSevenZipMembers(SevenZipLayout* layout, SevenZipFailure* failure);

/// A whole unpacked header (beginning with kHeader).
bool parseSevenZipHeader(const unsigned char* bytes, std::size_t size, std::uint64_t headerOffset,
                         SevenZipLayout* layout, SevenZipFailure* failure);

/// The property ids of the header.
namespace sevenzip_id {
constexpr unsigned char end = 0x00, header = 0x01, archiveProperties = 0x02, additionalStreams = 0x03,
                        mainStreams = 0x04, filesInfo = 0x05, packInfo = 0x06, unpackInfo = 0x07,
                        subStreamsInfo = 0x08, size = 0x09, crc = 0x0A, folder = 0x0B,
                        codersUnpackSize = 0x0C, numUnpackStream = 0x0D, emptyStream = 0x0E,
                        emptyFile = 0x0F, anti = 0x10, name = 0x11, attributes = 0x15,
                        encodedHeader = 0x17, dummy = 0x19;
}
