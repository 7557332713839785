// The block layer of the RAR reader: marker test, main header, block scan
// and its ending rules, name matching, version rules and stored members,
// on archives built here and then damaged on purpose.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "archive/rar_reader.h"
#include "support/rar20_encoder.h"
#include "support/rar_archive_writer.h"
#include "support/rar_test_support.h"
#include "support/test_sources.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the string's characters byte for byte, with no terminating zero.
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The bytes of one file block: an archive of that member without its
// marker and main header (20 bytes) and its end block (7 bytes).
Bytes fileBlock(const RarMemberPlan& m) {
  // Solid is false here; a member's block carries no archive-wide state, so the same block can be
  // placed into a solid archive by archive().
  Bytes a = buildRarArchive({m}, false);
  return Bytes(a.begin() + 20, a.end() - 7);
}

// The version goes into the member's unpack-version byte, so the version rules can be tried on a
// stored member, e.g. 12, 13, 20 and 21.
Bytes stored(const std::string& name, const std::string& data, std::uint8_t version = 20) {
  RarMemberPlan m = storedMember(name, text(data));
  m.version = version;
  return fileBlock(m);
}

Bytes compressed(const std::string& name, const std::string& data, std::uint8_t version = 20,
                 std::uint16_t flags = 0) {
  // One member with one compressed block; encode gives one packed stream per member, and [0] is
  // the only one here.
  rar20::Script s;
  s.beginMember();
  s.block();
  s.compress(text(data));
  RarMemberPlan m = compressedMember(name, rar20::encode(s)[0]);
  m.version = version;
  // Flags go straight into the file header, so a case can set header flag bits beside the writer's
  // own.
  m.flags = flags;
  return fileBlock(m);
}

// A block of another type: header of size 7 + extra.size() (+ 4 for the
// data length when there is data), data behind it. Built front to back.
Bytes otherBlock(std::uint8_t type, const Bytes& extra, const Bytes& data = {}) {
  // Example: extra {1,2,3} and no data gives size 10; extra {0} with 40 data bytes gives 7 + 4 + 1
  // = 12 and a block of 52 bytes.
  std::uint32_t n = std::uint32_t(data.size());
  Bytes length;
  // The data length is stored little-endian in the four bytes right after the fixed seven.
  if (!data.empty()) length = {std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(n >> 16), std::uint8_t(n >> 24)};
  std::uint32_t size = std::uint32_t(7 + length.size() + extra.size());
  Bytes b(size + data.size());
  // Bytes 0 and 1, the header CRC, stay zero; the cases rely on the reader not checking them.
  b[2] = type;
  // 0x80 in the high flag byte marks that a data length follows the fixed header; without it the
  // reader would not skip the data.
  b[4] = data.empty() ? 0 : 0x80;
  // Bytes 5 and 6 hold the header size, which is what the scan adds to reach the next block.
  b[5] = std::uint8_t(size);
  b[6] = std::uint8_t(size >> 8);
  auto at = std::copy(length.begin(), length.end(), b.begin() + 7);
  at = std::copy(extra.begin(), extra.end(), at);
  std::copy(data.begin(), data.end(), at);
  return b;
}

Bytes archive(const std::vector<Bytes>& blocks, bool solid = false) {
  // Only the first 20 bytes are kept (7 marker bytes and the 13-byte main header), so the solid
  // flag survives but the end block is dropped. The scan must then stop exactly at the end of the
  // file.
  Bytes a = buildRarArchive({}, solid);
  a.resize(20);  // marker and main header
  for (const Bytes& b : blocks) a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Little-endian, as every RAR header field is.
void set16(Bytes* b, std::size_t at, std::uint32_t v) {
  (*b)[at] = std::uint8_t(v);
  (*b)[at + 1] = std::uint8_t(v >> 8);
}
// Writes the low half, then the high half, so the four bytes end up little-endian.
void set32(Bytes* b, std::size_t at, std::uint32_t v) {
  set16(b, at, v & 0xFFFF);
  set16(b, at + 2, v >> 16);
}

std::vector<std::string> listNames(const ByteSource& source, int* count) {
  RarEntry* head = nullptr;
  *count = rarListArchive(source, &head);
  std::vector<std::string> names;
  for (RarEntry* e = head; e != nullptr; e = e->next) names.push_back(e->name);
  rarFreeList(head);
  return names;
}

struct Outcome {
  bool ok = false;
  bool unsupported = false;
  std::string data;
};

// The default limit of 1 MiB is far above every member in the cases, so only
// SizeLimitAndEmptyMembers reaches the limit.
Outcome extract(const ByteSource& source, const char* name, std::uint32_t maxSize = 1 << 20) {
  Outcome o;
  unsigned char* data = nullptr;
  std::uint32_t delivered = 0;
  RarMemberStatus status = rarExtractMember(source, name, maxSize, &data, &delivered);
  o.ok = status == RarMemberStatus::Extracted;
  o.unsupported = status == RarMemberStatus::UnsupportedVersion;
  // The header promises a null block and zero bytes for every status but Extracted.
  if (!o.ok) {
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(delivered, 0u);
  }
  // Only the delivered bytes are kept, so a member cut short shows fewer bytes than its unpacked
  // size.
  if (data != nullptr) o.data.assign(reinterpret_cast<char*>(data), delivered);
  std::free(data);
  return o;
}

struct Case {
  const char* what;
  std::function<Bytes()> make;
  std::vector<std::string> listed;
  // The name may differ from the listed one, to try the matching rules.
  const char* member;   // extracted by this name
  bool ok;
  bool unsupported;
  const char* data;     // what comes out when ok
};

// 300 bytes is more than the 259 the reader keeps.
const std::string longName(300, 'n');

const Case cases[] = {
    {"marker and main header only", [] { return archive({}); }, {}, "a", false, false, ""},
    {"other marker accepted",
     [] {
       Bytes a = archive({stored("a.a78", "AAA")});
       // The first seven bytes, the marker, are replaced by other text; the expectations show that
       // the reader still lists and extracts the member.
       std::memcpy(a.data(), "Tarvok!", 7);
       return a;
     },
     {"a.a78"}, "a.a78", true, false, "AAA"},
    {"no marker",
     [] {
       Bytes a = archive({stored("a.a78", "AAA")});
       // One changed marker byte makes the archive unreadable: nothing is listed.
       a[0] = 'X';
       return a;
     },
     {}, "a.a78", false, false, ""},
    {"main header cut short",
     [] {
       Bytes a = archive({});
       // 15 bytes end inside the main header, which spans bytes 7 to 19.
       a.resize(15);
       return a;
     },
     {}, "a", false, false, ""},
    {"main header size moves the first block",
     [] {
       Bytes a = archive({stored("a.a78", "AAA")});
       // Offset 12 is the main header's size field (7 + 5). Raising it from 13 to 17 moves the
       // first block to 7 + 17 = 24, and the four filler bytes fill the gap.
       set16(&a, 12, 13 + 4);
       a.insert(a.begin() + 20, {9, 9, 9, 9});
       return a;
     },
     {"a.a78"}, "a.a78", true, false, "AAA"},
    {"comment, recovery and directory blocks are passed over",
     [] {
       // A member with no data stands for a directory; it is listed like any file block.
       RarMemberPlan dir = storedMember("dir", {});
       return archive({otherBlock(0x75, {1, 2, 3}), stored("a.a78", "AAA"), fileBlock(dir),
                       otherBlock(0x78, {0}, Bytes(40, 0x74)), compressed("b.a78", "BBBBBBBBBB")});
     },
     {"a.a78", "dir", "b.a78"}, "b.a78", true, false, "BBBBBBBBBB"},
    {"block type 0x77 ends the scan",
     [] { return archive({stored("a.a78", "AAA"), otherBlock(0x77, {}), stored("b.a78", "B")}); },
     {"a.a78"}, "b.a78", false, false, ""},
    {"header size below 7 ends the scan",
     [] {
       Bytes b = stored("b.a78", "B");
       // A header size of 6 cannot even hold the fixed seven bytes, so the scan stops before b.
       // Then c, behind it, cannot be found either.
       set16(&b, 5, 6);
       return archive({stored("a.a78", "AAA"), b, stored("c.a78", "C")});
     },
     {"a.a78"}, "c.a78", false, false, ""},
    {"header size past the end of the file",
     [] {
       Bytes b = stored("b.a78", "B");
       // The header runs past the end of the file, yet b is still listed. Its extraction reports
       // Extracted with no bytes delivered.
       set16(&b, 5, 0xFFFF);
       return archive({stored("a.a78", "AAA"), b});
     },
     {"a.a78", "b.a78"}, "b.a78", true, false, ""},
    {"a name of 300 bytes is cut to 259",
     [] { return archive({stored(longName, "LONG")}); }, {longName.substr(0, 259)},
     "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn",
     false, false, ""},
    {"name size 65535 in a cut file",
     [] {
       Bytes b = stored("b.a78", "B");
       // Offset 26 of a file block is its name size. With 65535 the name runs to the end of the
       // file and takes in the data byte "B", giving "b.a78B"; a, before it, is untouched.
       set16(&b, 26, 0xFFFF);
       return archive({stored("a.a78", "AAA"), b});
     },
     {"a.a78", "b.a78B"}, "a.a78", true, false, "AAA"},
    {"a zero ends the name",
     [] { return archive({stored(std::string("u.txt\0xyz", 9), "U")}); }, {"u.txt"}, "u.txt", true,
     false, "U"},
    {"letter case, slashes and underscores match; the first match wins",
     [] {
       // The wanted name below matches all three once case, slashes and underscores are folded, so
       // the first, with data "1", must win.
       return archive({stored("games\\rom.a78", "1"), stored("GAMES_ROM.A78", "2"),
                       stored("Games/Rom.a78", "3")});
     },
     {"games\\rom.a78", "GAMES_ROM.A78", "Games/Rom.a78"}, "GAMES/ROM.A78", true, false, "1"},
    {"no member of that name", [] { return archive({stored("a.a78", "AAA")}); }, {"a.a78"},
     "b.a78", false, false, ""},
    {"stored versions 13 to 20 are copied", [] { return archive({stored("a", "13", 13)}); },
     {"a"}, "a", true, false, "13"},
    {"stored version 12 is refused", [] { return archive({stored("a", "12", 12)}); }, {"a"}, "a",
     false, true, ""},
    {"stored version 21 is refused", [] { return archive({stored("a", "21", 21)}); }, {"a"}, "a",
     false, true, ""},
    {"compressed version 15 is refused", [] { return archive({compressed("a", "xxxx", 15)}); },
     {"a"}, "a", false, true, ""},
    {"compressed version 29 does not stop the others in a plain archive",
     [] { return archive({compressed("a", "aaaa", 29), compressed("b", "bbbb")}); }, {"a", "b"},
     "b", true, false, "bbbb"},
    {"compressed version 29 before the wanted member of a solid archive",
     [] { return archive({compressed("a", "aaaa", 29), compressed("b", "bbbb")}, true); },
     {"a", "b"}, "b", false, true, ""},
    {"a stored member before a compressed one in a solid archive",
     [] { return archive({stored("a", "plain"), compressed("b", "bbbbbbbb")}, true); },
     {"a", "b"}, "b", true, false, "bbbbbbbb"},
    {"stored member with fewer packed than unpacked bytes",
     [] {
       Bytes b = stored("a", "12345");
       // Offset 11 is the unpacked size: 9 against 5 packed bytes. Extraction still succeeds,
       // delivering only the 5 bytes that are there.
       set32(&b, 11, 9);
       return archive({b});
     },
     {"a"}, "a", true, false, "12345"},
    {"stored member whose packed size claims 4 GB",
     [] {
       Bytes b = stored("a", "12345");
       // Offset 7 is the packed size. At 0xFFFFFFFF the next block lies past the end, so b is
       // never listed, while a still gives its 5 bytes.
       set32(&b, 7, 0xFFFFFFFF);
       return archive({b, stored("b", "B")});
     },
     {"a"}, "a", true, false, "12345"},
    {"a block whose sizes add up to 4 GB cannot lead back to itself",
     [] {
       Bytes b = otherBlock(0x75, {0, 0, 0, 0});
       // Header size 11 plus data length 0xFFFFFFFF - 10 = 4294967285 sums to 2^32. In 32 bits
       // that would wrap to 0 and point the scan back at this same block; the expectations require
       // that nothing is listed.
       b[4] = 0x80;
       set16(&b, 5, 11);
       set32(&b, 7, 0xFFFFFFFF - 10);
       return archive({b, stored("a", "A")});
     },
     {}, "a", false, false, ""},
    {"header CRCs are not checked",
     [] {
       Bytes b = stored("a", "A");
       // Flipping a CRC byte changes nothing, since header CRCs are not checked.
       b[0] ^= 0xFF;
       return archive({b});
     },
     {"a"}, "a", true, false, "A"},
};

// The parameter is where the bytes live: in memory or in an open file.
class RarReaderTest : public testing::TestWithParam<SourceKind> {};

TEST_P(RarReaderTest, DamagedAndUnusualHeaders) {
  for (const Case& c : cases) {
    // Each case builds its bytes anew, so the damage done by one case never leaks into the next.
    TestSource archive(GetParam(), c.make());
    ASSERT_TRUE(archive.ok());
    int count = 0;
    std::vector<std::string> names = listNames(archive.source(), &count);
    EXPECT_EQ(count, int(names.size())) << c.what;
    EXPECT_EQ(names, c.listed) << c.what;
    // Extraction runs on the same source after the listing, so a listing must leave the source as
    // it found it.
    Outcome o = extract(archive.source(), c.member);
    EXPECT_EQ(o.ok, c.ok) << c.what;
    EXPECT_EQ(o.unsupported, c.unsupported) << c.what;
    EXPECT_EQ(o.data, c.data) << c.what;
  }
}

// Test names come from the source kind, one run per kind.
INSTANTIATE_TEST_SUITE_P(Sources, RarReaderTest, testing::ValuesIn(bothSourceKinds),
                         [](const auto& info) { return std::string(sourceKindName(info.param)); });

TEST(RarReader, ListingCarriesTheHeaderFields) {
  RarMemberPlan m = storedMember("x.a78", text("0123456789"));
  // A set CRC shows that fileCrc is passed through as stored.
  m.crc = 0xCAFEF00D;
  TestSource bytes(SourceKind::Memory, archive({fileBlock(m)}));
  RarEntry* head = nullptr;
  ASSERT_EQ(rarListArchive(bytes.source(), &head), 1);
  EXPECT_STREQ(head->name, "x.a78");
  EXPECT_EQ(head->nameSize, 5);
  EXPECT_EQ(head->packedSize, 10u);
  EXPECT_EQ(head->unpackedSize, 10u);
  // The host OS, time and attributes expected here are what the test writer puts into every stored
  // member.
  EXPECT_EQ(head->hostOs, 2);
  EXPECT_EQ(head->fileCrc, 0xCAFEF00Du);
  EXPECT_EQ(head->fileTime, 0x5A8C6000u);
  EXPECT_EQ(head->unpackVersion, 20);
  EXPECT_EQ(head->method, 0x30);
  EXPECT_EQ(head->attributes, 0x20u);
  EXPECT_EQ(head->next, nullptr);
  rarFreeList(head);
  // A null chain must be accepted without effect.
  rarFreeList(nullptr);
  TestSource nothing(SourceKind::File, "");
  // An empty file yields 0 and also resets head, which still pointed at the chain just freed.
  EXPECT_EQ(rarListArchive(nothing.source(), &head), 0);
  EXPECT_EQ(head, nullptr);
}

TEST(RarReader, SizeLimitAndEmptyMembers) {
  TestSource bytes(SourceKind::Memory, archive({stored("big", std::string(5000, 'b')), stored("empty", ""),
                                                compressed("zero", "")}));
  const ByteSource& source = bytes.source();
  // The limit is inclusive: 5000 bytes fail at 4999 and come out whole at 5000.
  EXPECT_FALSE(extract(source, "big", 4999).ok);
  EXPECT_EQ(extract(source, "big", 5000).data, std::string(5000, 'b'));
  // A limit of 0 still lets members of size 0 out, stored or compressed.
  Outcome empty = extract(source, "empty", 0);
  EXPECT_TRUE(empty.ok);
  EXPECT_EQ(empty.data, "");
  EXPECT_TRUE(extract(source, "zero", 0).ok);
}

// The one-pass extraction: what each wanted member gets, in order.
struct PassLog {
  std::vector<std::size_t> wanted;  // positions asked for
  std::vector<std::string> taken;   // "index:status:bytes"
  std::string removeAtFirstTake;    // a file the callee removes at the first take
};

bool passWants(void* context, std::size_t index) {
  auto* log = static_cast<PassLog*>(context);
  return std::find(log->wanted.begin(), log->wanted.end(), index) != log->wanted.end();
}

// Frees each block as it arrives, as the sink contract asks, and logs index, verdict and bytes.
void passTakes(void* context, std::size_t index, RarMemberStatus status, unsigned char* data, std::uint32_t delivered) {
  auto* log = static_cast<PassLog*>(context);
  const char* verdict = status == RarMemberStatus::Extracted ? "ok" : status == RarMemberStatus::Failed ? "failed" : "version";
  log->taken.push_back(std::to_string(index) + ":" + verdict + ":" + std::string(reinterpret_cast<char*>(data), delivered));
  std::free(data);
  // The removal happens once, during the pass, so any later member must be read from the
  // already-open file.
  if (!log->removeAtFirstTake.empty()) {
    EXPECT_EQ(std::remove(log->removeAtFirstTake.c_str()), 0);
    log->removeAtFirstTake.clear();
  }
}

// The log is taken by value and the sink points at this copy, so each call starts with an empty
// taken list.
std::vector<std::string> onePass(PassLog log, const ByteSource& source, std::size_t members,
                                 std::uint32_t maxSize = 1 << 20) {
  RarMemberSink sink;
  sink.context = &log;
  sink.wants = passWants;
  sink.take = passTakes;
  rarExtractMembers(source, members, maxSize, sink);
  return log.taken;
}

TEST(RarReader, OnePassHandsOverEveryWantedMemberInOrder) {
  // Version 15 needs another decompressor, so this member gives UnsupportedVersion.
  Bytes old = compressed("old", "older method", 15);
  std::vector<Bytes> members = {stored("a", "alpha"), stored("big", std::string(64, 'b')),
                                compressed("c", "gamma gamma gamma"), old,
                                compressed("d", "delta")};
  TestSource flatBytes(SourceKind::Memory, archive(members)), solidBytes(SourceKind::Memory, archive(members, true));
  const ByteSource& flat = flatBytes.source();
  const ByteSource& solid = solidBytes.source();
  using Taken = std::vector<std::string>;
  // Too large fails alone; an old method fails itself and, in a solid stream,
  // every member after it.
  EXPECT_EQ(onePass({{0, 1, 2, 3}, {}, ""}, flat, 5, 63),
            (Taken{"0:ok:alpha", "1:failed:", "2:ok:gamma gamma gamma", "3:version:"}));
  // In the solid stream "d" comes after the version-15 member, so it too is reported as version.
  EXPECT_EQ(onePass({{1, 3, 4}, {}, ""}, solid, 5, 63), (Taken{"1:failed:", "3:version:", "4:version:"}));
  EXPECT_EQ(onePass({{2, 4}, {}, ""}, flat, 5), (Taken{"2:ok:gamma gamma gamma", "4:ok:delta"}));
  // Members past the listing's count are not looked at; wanted ones that the
  // archive never reaches still get their one call.
  EXPECT_EQ(onePass({{0, 6}, {}, ""}, flat, 7), (Taken{"0:ok:alpha", "6:failed:"}));
  TestSource nothing(SourceKind::Memory, "");
  // An empty source fails every wanted member, each exactly once.
  EXPECT_EQ(onePass({{0, 1}, {}, ""}, nothing.source(), 2), (Taken{"0:failed:", "1:failed:"}));
}

// The pass reads on from the open file it was given, never from the
// archive's name: a callee may take the name away and later members still
// come out.
TEST(RarReader, OnePassReadsOnFromTheFileItWasGiven) {
  const std::string path = rartest::tempPath("one-pass.rar");
  ASSERT_TRUE(writeBytes(path, archive({stored("a", "alpha"), stored("b", "beta")})));
  // The source is built from the open handle, not the path, so removing the path mid-pass cannot
  // stop the reads.
  FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  const ByteSource source = ByteSource::ofFile(file, std::filesystem::file_size(path));
  EXPECT_EQ(onePass({{0, 1}, {}, path}, source, 2), (std::vector<std::string>{"0:ok:alpha", "1:ok:beta"}));
  std::fclose(file);
}

}  // namespace
