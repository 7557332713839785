// A gzip file held in memory is unpacked in one call where it is one
// member that fills the room; from a file zlib alone unpacks it piece by
// piece. The files here are the ones where the two could part, and each
// must give the same count and bytes from both, as zlib has always given.
#include "scan/gzip_inflate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/crc32.h"
#include "support/a78_image.h"
#include "support/crafted_deflate.h"
#include "support/test_sources.h"
#include "support/zip_writer.h"

namespace {

std::string le32(std::uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
  return s;
}

std::uint32_t gzipCrcOf(const std::string& bytes) { return crc32Of(bytes.data(), bytes.size()); }

// A member around a raw stream: the plain header, or one with a CRC of its
// own (FHCRC) that is right or wrong; the trailer as given.
std::string member(const std::string& stream, std::uint32_t crc, std::uint32_t size, int headerCrc = -1) {
  std::string header("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10);
  if (headerCrc >= 0) {
    header[3] = 0x02;
    std::uint32_t own = gzipCrcOf(header) & 0xFFFF;
    std::uint32_t stated = headerCrc == 1 ? own : own ^ 0x5555;
    header += static_cast<char>(stated & 0xFF);
    header += static_cast<char>(stated >> 8);
  }
  return header + stream + le32(crc) + le32(size);
}

struct GzipCase {
  const char* what;
  std::string file;
  std::size_t room;
  long expected;  // the count delivered; -1 for a damaged file
  bool whole;     // one member filling the room, to the file's last byte
};

std::vector<GzipCase> cases(const std::string& image) {
  const std::string packed = deflateRaw(image);
  const auto size = static_cast<std::uint32_t>(image.size());
  const std::uint32_t crc = gzipCrcOf(image);
  const std::string half = image.substr(0, image.size() / 2), rest = image.substr(image.size() / 2);
  const std::string lead = craftedNoise(30000);
  return {
      {"one member", member(packed, crc, size), size, static_cast<long>(size), true},
      {"header with its own CRC", member(packed, crc, size, 1), size, static_cast<long>(size), true},
      {"header CRC wrong", member(packed, crc, size, 0), size, -1, false},
      {"trailer CRC wrong", member(packed, crc ^ 1, size), size, -1, false},
      {"trailer size wrong", member(packed, crc, size + 1), size, -1, false},
      {"room short of the member", member(packed, crc, size), size - 100, static_cast<long>(size - 100), false},
      {"two members fill the room",
       member(deflateRaw(half), gzipCrcOf(half), static_cast<std::uint32_t>(half.size())) +
           member(deflateRaw(rest), gzipCrcOf(rest), static_cast<std::uint32_t>(rest.size())),
       size, static_cast<long>(size), false},
      {"a second member behind a whole one", member(packed, crc, size) + member(packed, crc, size), size,
       static_cast<long>(size), false},
      {"bytes behind the member", member(packed, crc, size) + std::string(3, '\0'), size, static_cast<long>(size),
       false},
      {"stream cut short", member(packed, crc, size).substr(0, 5000), size, -2, false},
      {"trailer cut short", member(packed, crc, size).substr(0, packed.size() + 14), size, static_cast<long>(size),
       false},
      {"distance code 30", member(storedThenMatch(lead, 257, 0, 0, 30, 0, 13), gzipCrcOf(lead + "abc"), 30003), 30003,
       -1, false},
  };
}

TEST(GzipInflate, MemoryAndFileGiveWhatZlibGives) {
  const std::string image = makeUnknownA78Image(16512, 5);
  for (const GzipCase& c : cases(image)) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> outs;
    std::vector<long> counts;
    for (SourceKind kind : bothSourceKinds) {
      TestSource bytes(kind, c.file);
      ASSERT_TRUE(bytes.ok());
      std::vector<unsigned char> room(c.room + 16, 0xA5);
      bool whole = !c.whole;
      counts.push_back(inflateGzip(bytes.source(), room.data(), c.room, &whole));
      EXPECT_EQ(whole, c.whole) << sourceKindName(kind);
      for (std::size_t i = c.room; i < room.size(); ++i) ASSERT_EQ(room[i], 0xA5) << "written past the room";
      outs.emplace_back(room.begin(), room.begin() + (counts.back() > 0 ? counts.back() : 0));
    }
    EXPECT_EQ(counts[0], counts[1]) << "memory and file";
    EXPECT_TRUE(outs[0] == outs[1]) << "memory and file deliver other bytes";
    if (c.expected == -2) {
      // What a cut stream delivers is what it holds: some, not all.
      EXPECT_GT(counts[0], 0);
      EXPECT_LT(counts[0], static_cast<long>(c.room));
    } else {
      EXPECT_EQ(counts[0], c.expected);
    }
    if (counts[0] > 0) {
      EXPECT_TRUE(outs[0] == image.substr(0, outs[0].size())) << "other bytes than the image";
    }
  }
}

}  // namespace
