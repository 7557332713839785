/*
 * Tests the ZIP reader end to end: archives are built with makeZip, then listed and read through
 * zipOpen, repeated zipNextEntry until it returns End, zipReadEntry for each entry and zipClose.
 * Most tests run once for each source kind, memory and file, and expect the same results from
 * both. Several tests patch central-directory bytes in place with put16 and put32, using offsets
 * counted from the 22-byte end record. Problems the reader reports are collected as text in
 * `problems`, so an empty string means no messages.
 */
#include "archive/zip_reader.h"

#include <cstring>

#include "archive/zip_test_fixture.h"

TEST_F(ZipTest, ListsAndReadsStoredDeflatedAndDescriptorMembers) {
  std::vector<ZipMember> members = {
      {"stored.a78", storedData, false, false},
      {"deflated.a78", deflatedData, true, false},
      {"stored-dd.bin", sampleBinary(70000), false, true},
      {"deflated-dd.txt", sampleText(200000), true, true},
      {"empty-stored", "", false, false},
      {"empty-deflated", "", true, false},
  };
  const std::string zip = makeZip(members);
  // Each kind wraps the same bytes; SCOPED_TRACE tags any failure below with the kind that
  // produced it.
  for (SourceKind kind : bothSourceKinds) {
    SCOPED_TRACE(sourceKindName(kind));
    testing::internal::CaptureStdout();
    std::vector<ZipMemberRead> read = readAll(zip, kind);
    // Listing and reading must write nothing to standard output, not even for the empty or
    // data-descriptor members.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_EQ(read.size(), members.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
      EXPECT_EQ(read[i].name, members[i].name);
      EXPECT_EQ(read[i].status, ZipStatus::Ok) << members[i].name;
      EXPECT_TRUE(read[i].data == members[i].data) << members[i].name;
    }
  }
  EXPECT_EQ(problems, "");
}

TEST_F(ZipTest, EntryCarriesEveryDirectoryField) {
  std::string zip = makeZip({{"a.a78", "abc", false, false}});
  // Offset 16 of the end record holds the start of the central directory; with one member, c is
  // that member's central header.
  const std::size_t c = get32(zip, zip.size() - 22 + 16);
  zip[c + 4] = 0x3F;
  zip[c + 5] = 3;
  zip[c + 6] = 0x2D;
  zip[c + 7] = 0x0A;
  // The offsets from c+4 to c+42 follow the central header's field order; each field gets a
  // distinct value, so a field read from the wrong offset shows up as a mismatch.
  put16(zip, c + 8, 0x0806);
  put16(zip, c + 10, 0x0063);
  put16(zip, c + 12, 0x1234);
  put16(zip, c + 14, 0x5678);
  put32(zip, c + 16, 0xCAFEBABE);
  put32(zip, c + 20, 0x11223344);
  put32(zip, c + 24, 0x55667788);
  put16(zip, c + 30, 0x0203);  // both run past the directory: listing then ends
  put16(zip, c + 32, 0x0405);
  put16(zip, c + 34, 0x0102);
  put16(zip, c + 36, 0x0304);
  put32(zip, c + 38, 0x81A40000);
  put32(zip, c + 42, 0x0A0B0C0D);
  TestSource bytes(SourceKind::Memory, zip);
  ZipArchive* archive = nullptr;
  ASSERT_EQ(zipOpen(bytes.source(), &archive, nullptr), ZipStatus::Ok);
  const ZipEntry* e = nullptr;
  ASSERT_EQ(zipNextEntry(archive, &e, nullptr), ZipStatus::Ok);
  EXPECT_EQ(e->versionMadeBy, 0x3F);
  EXPECT_EQ(e->hostMadeBy, 3);
  EXPECT_EQ(e->versionNeeded, 0x2D);
  EXPECT_EQ(e->hostNeeded, 0x0A);
  EXPECT_EQ(e->flags, 0x0806);
  EXPECT_EQ(e->method, 0x0063);
  EXPECT_EQ(e->modTime, 0x1234);
  EXPECT_EQ(e->modDate, 0x5678);
  EXPECT_EQ(e->crc32, 0xCAFEBABEu);
  EXPECT_EQ(e->compressedSize, 0x11223344u);
  EXPECT_EQ(e->uncompressedSize, 0x55667788u);
  // The name length at c+28 is left unpatched: 5 is the length of "a.a78".
  EXPECT_EQ(e->fileNameLength, 5);
  EXPECT_EQ(e->extraLength, 0x0203);
  EXPECT_EQ(e->commentLength, 0x0405);
  EXPECT_EQ(e->diskStart, 0x0102);
  EXPECT_EQ(e->internalAttributes, 0x0304);
  EXPECT_EQ(e->externalAttributes, 0x81A40000u);
  EXPECT_EQ(e->localHeaderOffset, 0x0A0B0C0Du);
  EXPECT_STREQ(e->name, "a.a78");
  // The patched extra and comment lengths push the cursor past the directory, so the next call
  // returns End and sets the entry to null.
  EXPECT_EQ(zipNextEntry(archive, &e, nullptr), ZipStatus::End);
  EXPECT_EQ(e, nullptr);
  zipClose(archive);
}

TEST_F(ZipTest, FindsEndRecordBehindLongComment) {
  // 5000 bytes of comment: the record turns up only in the 8192-byte window.
  std::string zip = makeZip({{"x.a78", deflatedData, true, false}}, std::string(5000, 'c'));
  for (SourceKind kind : bothSourceKinds) {
    std::vector<ZipMemberRead> read = readAll(zip, kind);
    // A single-member archive must come back as exactly one entry, which proves the end record was
    // found despite the comment.
    ASSERT_EQ(read.size(), 1u) << sourceKindName(kind);
    EXPECT_EQ(read[0].status, ZipStatus::Ok) << sourceKindName(kind);
    EXPECT_TRUE(read[0].data == deflatedData) << sourceKindName(kind);
  }
}

TEST_F(ZipTest, CursorPushedPastDirectoryEndsListingWithoutMessage) {
  std::string zip = baseZip();
  Layout at(zip);
  put16(zip, at.central0 + 30, 0xFFFF);  // extra length runs far past the end
  TestSource bytes(SourceKind::Memory, zip);
  ZipArchive* archive = nullptr;
  ASSERT_EQ(zipOpen(bytes.source(), &archive, nullptr), ZipStatus::Ok);
  const ZipEntry* entry = nullptr;
  ZipProblem problem;
  ASSERT_EQ(zipNextEntry(archive, &entry, &problem), ZipStatus::Ok);
  // Running off the directory counts as a plain End: problem.message stays null, so nothing would
  // be logged.
  EXPECT_EQ(zipNextEntry(archive, &entry, &problem), ZipStatus::End);
  EXPECT_EQ(problem.message, nullptr);
  zipClose(archive);
}

TEST_F(ZipTest, FailedReadLeavesHandleUsable) {
  std::string zip = baseZip();
  Layout at(zip);
  // Offset 10 is the first member's compression method; 12 is one the reader rejects with
  // Unsupported.
  put16(zip, at.central0 + 10, 12);
  TestSource bytes(SourceKind::Memory, zip);
  ZipArchive* archive = nullptr;
  ASSERT_EQ(zipOpen(bytes.source(), &archive, nullptr), ZipStatus::Ok);
  // The buffer is sized for either member, so reading the second member works whatever the first
  // call left behind.
  std::vector<unsigned char> buffer(storedData.size() + deflatedData.size());
  const ZipEntry* entry = nullptr;
  ASSERT_EQ(zipNextEntry(archive, &entry, nullptr), ZipStatus::Ok);
  EXPECT_EQ(zipReadEntry(entry, archive, buffer.data(), nullptr), ZipStatus::Unsupported);
  // After the failed read the handle still advances, and the stored second member reads correctly.
  ASSERT_EQ(zipNextEntry(archive, &entry, nullptr), ZipStatus::Ok);
  ASSERT_EQ(zipReadEntry(entry, archive, buffer.data(), nullptr), ZipStatus::Ok);
  EXPECT_TRUE(std::string(buffer.begin(), buffer.begin() + storedData.size()) == storedData);
  zipClose(archive);
}

// In memory the central directory is used where it lies, so listing an
// archive in memory copies none of it; from a file it is read into a block
// of the handle's own.
TEST_F(ZipTest, DirectoryOfAnArchiveInMemoryIsUsedWhereItLies) {
  const std::string zip = baseZip();
  const Layout at(zip);
  for (SourceKind kind : bothSourceKinds) {
    TestSource bytes(kind, zip);
    ZipArchive* archive = nullptr;
    ASSERT_EQ(zipOpen(bytes.source(), &archive, nullptr), ZipStatus::Ok);
    // memory() returns a pointer into the bytes only for a memory source; a file source gives
    // null.
    const unsigned char* inPlace = bytes.source().memory(at.central0);
    if (kind == SourceKind::Memory) {
      EXPECT_EQ(archive->directory.data(), inPlace);
    } else {
      EXPECT_EQ(inPlace, nullptr);
      ASSERT_NE(archive->directory.data(), nullptr);
      // The handle's own copy must match the directory bytes exactly, from its first header up to
      // the end record.
      EXPECT_EQ(std::memcmp(archive->directory.data(), zip.data() + at.central0, at.end - at.central0), 0);
    }
    zipClose(archive);
  }
}
