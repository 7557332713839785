// The TorrentZip writer: the reference archives come out again byte for
// byte, our ZIP reader finds every fixed field and the member in what it
// writes, and what it cannot write without Zip64 it refuses unread.
#include "archive/torrentzip_writer.h"

#include <zlib.h>

#include <cstdio>

#include "archive/torrentzip_test_support.h"
#include "archive/zip_test_fixture.h"

namespace {

std::size_t firstDifference(const std::string& a, const std::string& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

std::string upperHex(std::uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
  return text;
}

std::uint32_t crcOf(const std::string& bytes) {
  return static_cast<std::uint32_t>(crc32(0, bytesOf(bytes), static_cast<uInt>(bytes.size())));
}

// The writer's output as a file, for our ZIP reader.
class TorrentZipWriterTest : public ZipTest {};

}  // namespace

TEST(TorrentZipWriter, ReproducesTheReferencesByteForByte) {
  SKIP_WITHOUT_REFERENCES();
  for (const char* file : torrentZipReferences) {
    SCOPED_TRACE(file);
    const std::string reference = fileBytes(referencePath(file));
    ASSERT_FALSE(reference.empty()) << "missing or empty";
    const OnlyMember member = readOnlyMember(referencePath(file));
    const std::string written = torrentZip(member.name, member.data);
    EXPECT_EQ(written.size(), reference.size());
    EXPECT_TRUE(written == reference) << "first difference at offset " << firstDifference(written, reference);
  }
}

// Every field is checked against the format's values with our reader, and
// the compressed bytes against zlib's raw level-9 deflate made apart from
// the writer, so this holds without the references too. One vector takes
// every archive, the largest first: each must replace what it held.
TEST_F(TorrentZipWriterTest, OutputReadsBackWithFixedFields) {
  const std::vector<ZipMember> members = {
      {"Long (USA).a78", sampleText(300000)},
      {"Noise.a78", sampleBinary(70000)},
      {"Caf\xC3\xA9 (France).bin", sampleText(3000)},
      {std::string(65535, 'n'), "x"},
      {"empty.a78", ""},
  };
  std::vector<unsigned char> archive;
  for (const ZipMember& m : members) {
    SCOPED_TRACE(m.name.substr(0, 30));
    ASSERT_EQ(writeTorrentZip(bytesOf(m.name), m.name.size(), bytesOf(m.data), m.data.size(), &archive),
              TorrentZipStatus::Ok);
    const std::string zip(archive.begin(), archive.end());
    const std::string deflated = deflateRaw(m.data, 9);
    EXPECT_EQ(zip.size(), 30 + m.name.size() + deflated.size() + 46 + m.name.size() + 22 + 22) << "nothing more";
    EXPECT_TRUE(zip.compare(30 + m.name.size(), deflated.size(), deflated) == 0) << "compressed bytes";
    const std::size_t directory = 30 + m.name.size() + deflated.size();
    EXPECT_EQ(zip.substr(zip.size() - 22),
              "TORRENTZIPPED-" + upperHex(crcOf(zip.substr(directory, 46 + m.name.size()))));

    TestSource bytes(SourceKind::Memory, zip);
    ZipArchive* opened = nullptr;
    ASSERT_EQ(zipOpen(bytes.source(), &opened, nullptr), ZipStatus::Ok);
    EXPECT_EQ(opened->end.directoryOffset, directory);
    EXPECT_EQ(opened->end.totalEntries, 1);
    const ZipEntry* e = nullptr;
    ASSERT_EQ(zipNextEntry(opened, &e, nullptr), ZipStatus::Ok);
    EXPECT_EQ(std::string(e->name, e->fileNameLength), m.name);
    EXPECT_EQ(e->versionMadeBy + e->hostMadeBy + e->hostNeeded, 0);
    EXPECT_EQ(e->versionNeeded, 20);
    EXPECT_EQ(e->flags, 2) << "maximum compression only: no UTF-8 bit, no data descriptor";
    EXPECT_EQ(e->method, 8);
    EXPECT_EQ(e->modTime, 0xBC00);
    EXPECT_EQ(e->modDate, 0x2198);
    EXPECT_EQ(e->crc32, crcOf(m.data));
    EXPECT_EQ(e->compressedSize, deflated.size());
    EXPECT_EQ(e->uncompressedSize, m.data.size());
    EXPECT_EQ(e->extraLength + e->commentLength + e->diskStart + e->internalAttributes, 0);
    EXPECT_EQ(e->externalAttributes, 0u);
    EXPECT_EQ(e->localHeaderOffset, 0u);
    std::vector<unsigned char> data(m.data.size() + 1);
    ASSERT_EQ(zipReadEntry(e, opened, data.data(), nullptr), ZipStatus::Ok);
    EXPECT_TRUE(std::string(data.begin(), data.begin() + m.data.size()) == m.data);
    EXPECT_EQ(zipNextEntry(opened, &e, nullptr), ZipStatus::End);
    zipClose(opened);
    // The local header repeats the central entry's fields.
    EXPECT_TRUE(zip.compare(4, 26, zip, directory + 6, 26) == 0) << "local header";
  }
}

// The data pointer stands for far more bytes than it has: any read of it
// shows under the sanitizers. The vector's old bytes must go.
TEST(TorrentZipWriter, RefusesWhatItCannotWriteWithoutReadingTheData) {
  struct Refusal {
    const char* what;
    std::size_t nameLength;
    std::uint64_t size;
    TorrentZipStatus status;
  };
  const Refusal refusals[] = {
      {"empty name", 0, 10, TorrentZipStatus::BadName},
      {"name of 65536 bytes", 65536, 10, TorrentZipStatus::BadName},
      {"member one byte past the largest", 10, torrentZipLargestMember + 1, TorrentZipStatus::TooLarge},
      {"member whose size is the Zip64 marker", 10, 0xFFFFFFFF, TorrentZipStatus::TooLarge},
      {"member of 4 GiB", 10, std::uint64_t{1} << 32, TorrentZipStatus::TooLarge},
  };
  const std::string name(65536, 'n');
  const unsigned char data[1] = {0};
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    std::vector<unsigned char> archive(100, 0xA5);
    EXPECT_EQ(writeTorrentZip(bytesOf(name), r.nameLength, data, static_cast<std::size_t>(r.size), &archive), r.status);
    EXPECT_TRUE(archive.empty());
  }
}
