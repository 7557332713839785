// Composing the records of a one-member TorrentZip archive, field by field.
#include "archive/torrentzip_layout.h"

namespace {

// 1996-12-24 23:32:00 in MS-DOS form, the time every member carries.
constexpr unsigned dosTime = 0xBC00;
constexpr unsigned dosDate = 0x2198;
constexpr unsigned versionNeeded = 20;
constexpr unsigned maximumCompressionFlag = 2;
constexpr unsigned deflated = 8;

// Writes the fields of a record one after the other.
class RecordWriter {
 public:
  explicit RecordWriter(unsigned char* start) : at_(start) {}
  void le16(unsigned value) {
    *at_++ = static_cast<unsigned char>(value & 0xFF);
    *at_++ = static_cast<unsigned char>((value >> 8) & 0xFF);
  }
  void le32(std::uint32_t value) {
    le16(value & 0xFFFF);
    le16(value >> 16);
  }
  void text(const char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) *at_++ = static_cast<unsigned char>(bytes[i]);
  }

 private:
  unsigned char* at_;
};

// From "version needed" to the extra field's length: the part the local and
// the central header share.
void putCommonFields(RecordWriter& out, const TorrentZipFacts& member) {
  out.le16(versionNeeded);
  out.le16(maximumCompressionFlag);
  out.le16(deflated);
  out.le16(dosTime);
  out.le16(dosDate);
  out.le32(member.crc);
  out.le32(member.compressedSize);
  out.le32(member.size);
  out.le16(member.nameLength);
  out.le16(0);  // no extra field
}

}  // namespace

void composeLocalHeader(const TorrentZipFacts& member, unsigned char (&out)[torrentZipLocalSize]) {
  RecordWriter record(out);
  record.le32(0x04034B50);
  putCommonFields(record, member);
}

void composeCentralHeader(const TorrentZipFacts& member, unsigned char (&out)[torrentZipCentralSize]) {
  RecordWriter record(out);
  record.le32(0x02014B50);
  record.le16(0);  // made by: version 0, MS-DOS
  putCommonFields(record, member);
  record.le16(0);  // comment length
  record.le16(0);  // disk number
  record.le16(0);  // internal attributes
  record.le32(0);  // external attributes
  record.le32(0);  // the local header starts the archive
}

void composeTrailer(std::uint32_t directoryOffset, std::uint32_t directorySize, std::uint32_t directoryCrc,
                    unsigned char (&out)[torrentZipTrailerSize]) {
  static const char prefix[] = "TORRENTZIPPED-";
  static const char hexDigits[] = "0123456789ABCDEF";
  RecordWriter record(out);
  record.le32(0x06054B50);
  record.le16(0);  // this disk
  record.le16(0);  // the directory's disk
  record.le16(1);  // entries on this disk
  record.le16(1);  // entries in all
  record.le32(directorySize);
  record.le32(directoryOffset);
  record.le16(torrentZipCommentSize);
  record.text(prefix, sizeof prefix - 1);
  for (int shift = 28; shift >= 0; shift -= 4) record.text(&hexDigits[(directoryCrc >> shift) & 0xF], 1);
}
