/*
 * Builds the bytes of a ZIP archive in memory. putMember writes each member's local header, data
 * and optional data descriptor in order, and returns a Written holding the CRC, compressed size
 * and header offset. putCentral then reuses that record for the matching directory entry. The
 * shared header fields come from putCommon. makeZip has to write every member before the
 * directory, because each offset is taken from the output size at that moment.
 */
#include "support/zip_writer.h"

#include <zlib.h>

#include <cstdint>

namespace {

// Little-endian, low byte first: 0x0102 appends 0x02 then 0x01.
void put16(std::string* out, unsigned value) {
  out->push_back(static_cast<char>(value & 0xFF));
  out->push_back(static_cast<char>((value >> 8) & 0xFF));
}

void put32(std::string* out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// What a member's local record settled, which its central entry must repeat.
struct Written {
  std::uint32_t crc;
  std::uint32_t compressedSize;
  std::uint32_t offset;
};

// Version needed, flags, method, time, date, CRC and the two sizes: the
// part the local and the central header share.
void putCommon(std::string* out, const ZipMember& m, const Written& w, bool sizesHere) {
  put16(out, 20);
  // Bit 3 tells readers that the CRC and sizes follow the data instead.
  put16(out, m.dataDescriptor ? 0x0008 : 0);
  put16(out, m.deflate ? 8 : 0);
  put16(out, 0x6000);  // 12:00:00
  put16(out, 0x5821);  // 2024-01-01
  // With sizesHere false the three fields are zero; the central directory always passes true.
  put32(out, sizesHere ? w.crc : 0);
  put32(out, sizesHere ? w.compressedSize : 0);
  put32(out, sizesHere ? static_cast<std::uint32_t>(m.data.size()) : 0);
  put16(out, static_cast<unsigned>(m.name.size()));
  put16(out, 0);  // extra field length
}

Written putMember(std::string* out, const ZipMember& m) {
  std::string payload = m.deflate ? deflateRaw(m.data) : m.data;
  // The CRC covers the uncompressed data. The offset is the output size before the signature, so
  // it points at this local header.
  Written w{static_cast<std::uint32_t>(
                crc32(0, reinterpret_cast<const Bytef*>(m.data.data()), static_cast<uInt>(m.data.size()))),
            static_cast<std::uint32_t>(payload.size()), static_cast<std::uint32_t>(out->size())};
  put32(out, 0x04034b50);
  putCommon(out, m, w, !m.dataDescriptor);
  *out += m.name + payload;
  if (m.dataDescriptor) {
    put32(out, 0x08074b50);
    put32(out, w.crc);
    put32(out, w.compressedSize);
    put32(out, static_cast<std::uint32_t>(m.data.size()));
  }
  return w;
}

void putCentral(std::string* out, const ZipMember& m, const Written& w) {
  put32(out, 0x02014b50);
  put16(out, 20);  // made by: version 2.0, MS-DOS
  putCommon(out, m, w, true);
  put16(out, 0);  // comment length
  put16(out, 0);  // disk number start
  put16(out, 0);  // internal attributes
  put32(out, 0);  // external attributes
  put32(out, w.offset);
  *out += m.name;
}

}  // namespace

std::string deflateRaw(const std::string& data, int level) {
  z_stream s{};
  // Negative window bits select raw deflate, with no zlib header or trailer.
  deflateInit2(&s, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // Sized from deflateBound plus slack so that one Z_FINISH call can hold the whole stream.
  std::string out(deflateBound(&s, static_cast<uLong>(data.size())) + 16, '\0');
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  s.avail_in = static_cast<uInt>(data.size());
  s.next_out = reinterpret_cast<Bytef*>(&out[0]);
  s.avail_out = static_cast<uInt>(out.size());
  deflate(&s, Z_FINISH);
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

std::string makeZip(const std::vector<ZipMember>& members, const std::string& comment) {
  std::string out;
  std::vector<Written> written;
  for (const ZipMember& m : members) written.push_back(putMember(&out, m));
  // The directory starts right after the last member's data or descriptor.
  std::uint32_t directoryOffset = static_cast<std::uint32_t>(out.size());
  for (std::size_t i = 0; i < members.size(); ++i) putCentral(&out, members[i], written[i]);
  std::uint32_t directorySize = static_cast<std::uint32_t>(out.size()) - directoryOffset;
  put32(&out, 0x06054b50);
  put16(&out, 0);  // this disk
  put16(&out, 0);  // disk of the directory
  // Entries on this disk and entries in total: the same count, since there is one disk.
  put16(&out, static_cast<unsigned>(members.size()));
  put16(&out, static_cast<unsigned>(members.size()));
  put32(&out, directorySize);
  put32(&out, directoryOffset);
  put16(&out, static_cast<unsigned>(comment.size()));
  // The comment bytes follow their length field, ending the archive.
  return out + comment;
}
