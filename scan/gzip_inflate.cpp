#include "scan/gzip_inflate.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "archive/whole_inflate.h"

namespace {

// 15 window bits for the gzip wrapper only.
constexpr int gzipWindowBits = 15 + 16;
constexpr std::size_t filePiece = 65536;
// The header flag of a CRC over the header itself.
constexpr unsigned char headerCrcFlag = 0x02;

// Feeds the stream its input: all of it from memory, a piece at a time from
// a file.
class Input {
 public:
  explicit Input(const ByteSource& bytes) : bytes_(bytes) {}

  // False at the end of the bytes.
  bool refill(z_stream* stream) {
    if (stream->avail_in != 0) return true;
    if (offset_ >= bytes_.size()) return false;
    std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(bytes_.size() - offset_, pieceSize()));
    const unsigned char* at = bytes_.memory(offset_);
    if (at == nullptr) {
      piece_.resize(count);
      count = bytes_.read(offset_, piece_.data(), count);
      if (count == 0) return false;
      at = piece_.data();
    }
    stream->next_in = const_cast<unsigned char*>(at);
    stream->avail_in = static_cast<uInt>(count);
    offset_ += count;
    return true;
  }

  // Whether every byte was handed to the stream.
  bool atEnd() const { return offset_ >= bytes_.size(); }

  // Whether the bytes left begin a further gzip member.
  bool anotherMember(const z_stream& stream) {
    unsigned char magic[2];
    std::size_t held = stream.avail_in;
    if (held >= 2) return stream.next_in[0] == 0x1f && stream.next_in[1] == 0x8b;
    if (held == 1) return stream.next_in[0] == 0x1f && bytes_.read(offset_, magic, 1) == 1 && magic[0] == 0x8b;
    return bytes_.read(offset_, magic, 2) == 2 && magic[0] == 0x1f && magic[1] == 0x8b;
  }

 private:
  std::size_t pieceSize() const { return bytes_.memory() != nullptr ? static_cast<std::size_t>(-1) >> 1 : filePiece; }

  const ByteSource& bytes_;
  std::uint64_t offset_ = 0;
  std::vector<unsigned char> piece_;
};

// A gzip file in memory whose first member fills the room exactly, its
// trailer agreeing, is unpacked in one call: zlib would deliver the same
// bytes and stop there, whatever follows. zlib checks a header's own CRC
// where libdeflate passes over it, so such a header goes to zlib, as does
// everything libdeflate refuses: zlib's verdict on a damaged file stands.
bool inflatedWhole(const ByteSource& bytes, unsigned char* dest, std::size_t room, std::size_t* used) {
  const unsigned char* in = bytes.memory();
  if (in == nullptr || room == 0 || bytes.size() < 4 || (in[3] & headerCrcFlag) != 0) return false;
  return inflateGzipMemberWhole(in, static_cast<std::size_t>(bytes.size()), dest, room, used);
}

// With the room full: the member must end here, its trailer agreeing,
// without a further byte of output, and the file with it.
bool endsAtLastByte(z_stream* stream, Input* input, bool ended) {
  unsigned char spare = 0;
  while (!ended) {
    if (!input->refill(stream)) return false;  // cut short
    stream->next_out = &spare;
    stream->avail_out = 1;
    uInt inBefore = stream->avail_in;
    int status = inflate(stream, Z_NO_FLUSH);
    if (stream->avail_out == 0) return false;  // more than the room
    if (status == Z_STREAM_END) {
      ended = true;
    } else if ((status != Z_OK && status != Z_BUF_ERROR) || stream->avail_in == inBefore) {
      return false;
    }
  }
  return stream->avail_in == 0 && input->atEnd();
}

}  // namespace

long inflateGzip(const ByteSource& bytes, unsigned char* dest, std::size_t room, bool* whole) {
  if (whole != nullptr) *whole = false;
  std::size_t used = 0;
  if (inflatedWhole(bytes, dest, room, &used)) {
    if (whole != nullptr) *whole = used == bytes.size();
    return static_cast<long>(room);
  }
  z_stream stream{};
  if (inflateInit2(&stream, gzipWindowBits) != Z_OK) return -1;
  Input input(bytes);
  stream.next_out = dest;
  stream.avail_out = static_cast<uInt>(room);
  long result = 0;
  bool ended = false, another = false;  // the member in hand ended; a further one began
  for (;;) {
    if (stream.avail_out == 0) break;  // as much as was asked for
    if (!input.refill(&stream)) break;  // cut short: what came out stands
    uInt inBefore = stream.avail_in, outBefore = stream.avail_out;
    int status = inflate(&stream, Z_NO_FLUSH);
    bool moved = stream.avail_in != inBefore || stream.avail_out != outBefore;
    if (status == Z_STREAM_END) {
      ended = true;
      if (!input.anotherMember(stream)) break;
      inflateReset(&stream);
      ended = false;
      another = true;
      continue;
    }
    if ((status != Z_OK && status != Z_BUF_ERROR) || !moved) {
      result = -1;
      break;
    }
  }
  if (result == 0) result = static_cast<long>(room - stream.avail_out);
  if (whole != nullptr && result == static_cast<long>(room) && !another) {
    *whole = endsAtLastByte(&stream, &input, ended);
  }
  inflateEnd(&stream);
  return result;
}
