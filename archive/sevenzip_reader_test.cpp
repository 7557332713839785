// The 7z reader's statuses and limits: what is not a 7z archive or is cut,
// encrypted archives both ways, a member whose data fails its CRC, headers
// that ask for too much memory, members above the caller's limit, links and
// anti-items, and the one pass that decodes a solid block once and never
// decodes the large unwanted members of a non-solid archive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <tuple>

#include "archive/sevenzip_test_fixture.h"
#include "support/temp_folder.h"

namespace {

using namespace sevenztest;

const std::string signature("7z\xBC\xAF\x27\x1C", 6);

class SevenZipReader : public testing::Test {
 protected:
  // The archive `command` makes of `files`; skips the test when the tool is
  // missing.
  std::string archive(const std::string& tool, const std::string& command,
                      const std::vector<SourceFile>& files = standardFiles()) {
    if (!haveTool(tool)) {
      skipped = true;
      return "";
    }
    std::string bytes = makeArchive(folder.path(), files, command);
    EXPECT_FALSE(bytes.empty()) << command;
    return bytes;
  }
  TempFolder folder{"nuvo-7z-test-"};
  bool skipped = false;
};

#define NEEDS(tool)                                                                \
  do {                                                                             \
    if (skipped) GTEST_SKIP() << tool << " is not installed; skipping this check"; \
  } while (0)

TEST_F(SevenZipReader, BytesThatAreNoArchiveOrAreCutGiveTheirStatus) {
  const std::string made = archive("7zz", "7zz a -bso0 -bsp0 ../out.7z *");
  NEEDS("7zz");
  std::string badStartCrc = made;
  badStartCrc[12] ^= 1;
  struct Case {
    const char* what;
    std::string bytes;
    SevenZipStatus status;
  } cases[] = {
      {"nothing", "", SevenZipStatus::NotSevenZip},
      {"a ZIP archive", std::string("PK\x03\x04", 4) + std::string(60, '\0'), SevenZipStatus::NotSevenZip},
      {"five bytes of the signature", signature.substr(0, 5), SevenZipStatus::NotSevenZip},
      {"the signature alone", signature, SevenZipStatus::Truncated},
      {"cut by one byte", made.substr(0, made.size() - 1), SevenZipStatus::Truncated},
      {"cut to half", made.substr(0, made.size() / 2), SevenZipStatus::Truncated},
      {"start header CRC wrong", badStartCrc, SevenZipStatus::Damaged},
  };
  for (const Case& c : cases) {
    for (bool fromFile : {false, true}) {
      ArchiveRead read = readArchive(c.bytes, 1u << 20, fromFile);
      EXPECT_EQ(read.open, c.status) << c.what;
      EXPECT_NE(read.openMessage, "") << c.what;
      EXPECT_TRUE(read.members.empty()) << c.what;
    }
  }
}

// An archive that opens was listed from its whole header; only bytes
// behind that header (which no writer puts there) leave its end unread.
TEST_F(SevenZipReader, TheListingIsWholeWhenTheHeaderEndsTheFile) {
  const std::string made = archive("7zz", "7zz a -bso0 -bsp0 ../out.7z *");
  NEEDS("7zz");
  for (const auto& [what, bytes, whole] : {std::tuple<const char*, std::string, bool>{"as made", made, true},
                                           {"with bytes behind", made + "tail", false}}) {
    SevenZipArchive* opened = nullptr;
    ASSERT_EQ(sevenZipOpenMemory(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &opened, nullptr),
              SevenZipStatus::Ok)
        << what;
    EXPECT_EQ(sevenZipListingFlaw(opened) == nullptr, whole) << what;
    sevenZipClose(opened);
  }
}

TEST_F(SevenZipReader, ArchiveWithoutFilesListsNothing) {
  const std::string made = archive("bsdtar", "bsdtar --format 7zip -cf ../out.7z -T /dev/null", {});
  NEEDS("bsdtar");
  ArchiveRead read = readArchive(made);
  EXPECT_EQ(read.open, SevenZipStatus::Ok) << read.openMessage;
  EXPECT_TRUE(read.members.empty());
}

// Encrypted data leaves the listing readable, every member marked;
// encrypted headers leave nothing to list.
TEST_F(SevenZipReader, EncryptedArchivesAreReportedAsEncrypted) {
  const std::string data = archive("7zz", "7zz a -bso0 -bsp0 -psecret ../out.7z *");
  NEEDS("7zz");
  ArchiveRead read = readArchive(data);
  ASSERT_EQ(read.open, SevenZipStatus::Ok) << read.openMessage;
  ASSERT_EQ(read.extracted.size(), 4u);
  for (const MemberRead& m : read.extracted) {
    EXPECT_TRUE(read.members[m.index].encrypted) << m.name;
    EXPECT_EQ(m.status, SevenZipStatus::Encrypted) << m.name;
    EXPECT_EQ(m.data, "");
  }
  const std::string headers = archive("7zz", "7zz a -bso0 -bsp0 -psecret -mhe=on ../out.7z *");
  read = readArchive(headers);
  EXPECT_EQ(read.open, SevenZipStatus::Encrypted);
  EXPECT_EQ(read.openMessage, "Encrypted headers");
}

// Stored members, each a block of its own: a byte of one member's data
// flipped fails that member's CRC, and only that member's.
TEST_F(SevenZipReader, MemberFailingItsCrcIsNeverDelivered) {
  const std::vector<SourceFile> files = standardFiles();
  const std::string made = archive("7zz", "7zz a -bso0 -bsp0 -m0=Copy -ms=off -mhc=off ../out.7z *", files);
  NEEDS("7zz");
  const std::string& game = fileNamed(files, "game.a78")->bytes;
  std::size_t at = made.find(game);
  ASSERT_NE(at, std::string::npos);
  for (std::size_t offset : {std::size_t{0}, game.size() / 2, game.size() - 1}) {
    std::string damaged = made;
    damaged[at + offset] ^= 0x40;
    ArchiveRead read = readArchive(damaged);
    ASSERT_EQ(read.open, SevenZipStatus::Ok);
    for (const MemberRead& m : read.extracted) {
      SCOPED_TRACE(m.name + " with byte " + std::to_string(offset) + " of game.a78 flipped");
      EXPECT_EQ(m.status, m.name == "game.a78" ? SevenZipStatus::CrcMismatch : SevenZipStatus::Ok);
      EXPECT_EQ(m.data, m.name == "game.a78" ? "" : fileNamed(files, m.name)->bytes);
    }
  }
}

// A plain header (-mhc=off) patched in place or grown, its start header's
// CRCs written again, so that only the limits stand in the way.
struct HostileCase {
  const char* what;
  const char* method;    // -m0 of the archive patched
  bool oneFile;          // game.a78 alone, or the standard files
  std::string pattern;   // where in the header the bytes replaced begin
  std::size_t replaced;  // how many are replaced
  std::string replacement;
  SevenZipStatus open;    // of the opening
  SevenZipStatus member;  // of every member with data, when it opens
};

const HostileCase hostileCases[] = {
    // Coder flag, id 21, one byte of properties: the dictionary's.
    {"LZMA2 dictionary of 4 GiB", "LZMA2", false, std::string("\x21\x21\x01", 3), 4,
     std::string("\x21\x21\x01\x28", 4), SevenZipStatus::Ok, SevenZipStatus::TooMuchMemory},
    // LZMA: properties byte 5D, then the dictionary size.
    {"LZMA dictionary of 4 GiB", "LZMA", false, std::string("\x23\x03\x01\x01\x05\x5D", 6), 10,
     std::string("\x23\x03\x01\x01\x05\x5D\xFF\xFF\xFF\xFF", 10), SevenZipStatus::Ok, SevenZipStatus::TooMuchMemory},
    // PPMd: order, then the model's size.
    {"PPMd model of 4 GiB", "PPMd", false, std::string("\x23\x03\x04\x01\x05", 5), 10,
     std::string("\x23\x03\x04\x01\x05\x06\x00\xFF\xFF\xFF", 10), SevenZipStatus::Ok, SevenZipStatus::TooMuchMemory},
    // The unpacked size of game.a78's block (1300 bytes) made 2^40.
    {"member of 1 TiB", "Copy", true, std::string("\x0C\x85\x14", 3), 3,
     std::string("\x0C\xFC\x00\x00\x00\x00\x00\x01", 8), SevenZipStatus::Ok, SevenZipStatus::TooLarge},
    // The file count (6) made 100 million.
    {"100 million files", "LZMA2", false, std::string("\x05\x06\x0E", 3), 3,
     std::string("\x05\xE5\x00\xE1\xF5\x0E", 6), SevenZipStatus::TooMuchMemory, SevenZipStatus::Ok},
};

TEST_F(SevenZipReader, HeadersAskingForTooMuchAreRefusedBeforeDecoding) {
  for (const HostileCase& c : hostileCases) {
    SCOPED_TRACE(c.what);
    std::vector<SourceFile> files = standardFiles();
    if (c.oneFile) files.resize(1);
    std::string made = archive("7zz", std::string("7zz a -bso0 -bsp0 -mhc=off -m0=") + c.method + " ../out.7z *", files);
    NEEDS("7zz");
    std::size_t header = plainHeaderStart(made);
    std::size_t at = made.find(c.pattern, header);
    ASSERT_NE(at, std::string::npos) << "pattern not in the header";
    made.replace(at, c.replaced, c.replacement);
    fixStartHeader(&made, made.size() - header);
    ArchiveRead read = readArchive(made, (8u << 20) + 128);
    ASSERT_EQ(read.open, c.open) << read.openMessage;
    if (c.open != SevenZipStatus::Ok) continue;
    ASSERT_FALSE(read.extracted.empty());
    for (const MemberRead& m : read.extracted) {
      EXPECT_EQ(m.status, c.member) << m.name;
      EXPECT_EQ(m.data, "");
    }
  }
}

TEST_F(SevenZipReader, MembersAboveTheLimitArePassedOver) {
  const std::vector<SourceFile> files = standardFiles();
  for (const char* solid : {"on", "off"}) {
    const std::string made = archive("7zz", std::string("7zz a -bso0 -bsp0 -ms=") + solid + " ../out.7z *", files);
    NEEDS("7zz");
    ArchiveRead read = readArchive(made, 900);
    ASSERT_EQ(read.extracted.size(), 4u);
    for (const MemberRead& m : read.extracted) {
      const std::string& bytes = fileNamed(files, m.name)->bytes;
      EXPECT_EQ(m.status, bytes.size() > 900 ? SevenZipStatus::TooLarge : SevenZipStatus::Ok) << m.name;
      EXPECT_EQ(m.data, bytes.size() > 900 ? "" : bytes) << m.name;
    }
  }
}

TEST_F(SevenZipReader, LinksAreListedButNeverOffered) {
  const std::string made = archive("7zz", "ln -s game.a78 link.a78 && 7zz a -bso0 -bsp0 -snl ../out.7z *");
  NEEDS("7zz");
  ArchiveRead read = readArchive(made);
  ASSERT_EQ(read.open, SevenZipStatus::Ok);
  bool listed = false;
  for (std::size_t i = 0; i < read.members.size(); ++i) {
    if (read.names[i] != "link.a78") continue;
    listed = true;
    EXPECT_TRUE(read.members[i].link);
  }
  EXPECT_TRUE(listed);
  EXPECT_EQ(read.extracted.size(), 4u);
  for (const MemberRead& m : read.extracted) EXPECT_EQ(m.status, SevenZipStatus::Ok) << m.name;
}

// An update that records deletions writes anti-items, with attributes for
// some files only: listed, though libarchive cannot read such a header.
TEST_F(SevenZipReader, AntiItemsOfAnUpdateAreListed) {
  const std::string made = archive(
      "7zz", "7zz a -bso0 -bsp0 ../base.7z . && rm notes.txt && rm -r sub && "
             "7zz u -bso0 -bsp0 ../base.7z -u- '-up0q3r2x2y2z0w2!../out.7z' .");
  NEEDS("7zz");
  ArchiveRead read = readArchive(made);
  ASSERT_EQ(read.open, SevenZipStatus::Ok) << read.openMessage;
  std::string anti;
  for (std::size_t i = 0; i < read.members.size(); ++i) {
    if (read.members[i].anti) anti += read.names[i] + (read.members[i].folder ? "/ " : " ");
  }
  EXPECT_EQ(anti, "notes.txt sub/inner.a78 sub/ ");
}

// Bytes read through a FILE* that counts them.
struct CountedFile {
  const std::string* bytes;
  std::size_t position = 0;
  std::size_t read = 0;
};

FILE* countingFile(CountedFile* counted) {
  cookie_io_functions_t io = {};
  io.read = [](void* c, char* out, std::size_t n) -> ssize_t {
    auto* f = static_cast<CountedFile*>(c);
    std::size_t got = std::min(n, f->bytes->size() - std::min(f->position, f->bytes->size()));
    std::copy_n(f->bytes->data() + f->position, got, out);
    f->position += got;
    f->read += got;
    return static_cast<ssize_t>(got);
  };
  io.seek = [](void* c, off64_t* offset, int whence) -> int {
    auto* f = static_cast<CountedFile*>(c);
    off64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? off64_t(f->position) : off64_t(f->bytes->size());
    f->position = static_cast<std::size_t>(base + *offset);
    *offset = base + *offset;
    return 0;
  };
  return fopencookie(counted, "rb", io);
}

// Reads the archive through a counting FILE*, wanting the members whose
// names `wanted` accepts; the bytes read, with every take noted.
std::size_t bytesReadFor(const std::string& archive, std::function<bool(const std::string&)> wanted,
                         std::vector<std::pair<std::string, SevenZipStatus>>* takes) {
  struct Sink {
    std::function<bool(const std::string&)> wanted;
    std::vector<std::pair<std::string, SevenZipStatus>>* takes;
  } context{wanted, takes};
  CountedFile counted{&archive};
  FILE* file = countingFile(&counted);
  setvbuf(file, nullptr, _IONBF, 0);
  SevenZipArchive* opened = nullptr;
  EXPECT_EQ(sevenZipOpenFile(file, &opened, nullptr), SevenZipStatus::Ok);
  SevenZipMemberSink sink;
  sink.context = &context;
  sink.wants = [](void* c, std::size_t, const SevenZipMember& m) { return static_cast<Sink*>(c)->wanted(m.name); };
  sink.take = [](void* c, std::size_t i, SevenZipStatus status, const unsigned char*, const SevenZipProblem&) {
    static_cast<Sink*>(c)->takes->push_back({std::to_string(i), status});
  };
  if (opened != nullptr) sevenZipExtractMembers(opened, 1u << 24, sink);
  sevenZipClose(opened);
  std::fclose(file);
  return counted.read;
}

// Four images and a text in one solid block: wanting all of them reads the
// archive once, as wanting only the last one does. Decoding the block for
// each member would read it five times.
TEST_F(SevenZipReader, SolidBlockIsDecodedOnce) {
  std::vector<SourceFile> files;
  for (std::uint32_t i = 0; i < 4; ++i) files.push_back({"image" + std::to_string(i) + ".a78", imageBytes(40000, 10 + i)});
  files.push_back({"readme.txt", std::string(5000, 'r')});
  const std::string made = archive("7zz", "7zz a -bso0 -bsp0 -m0=LZMA2 ../out.7z *", files);
  NEEDS("7zz");
  std::vector<std::pair<std::string, SevenZipStatus>> takes;
  std::size_t all = bytesReadFor(made, [](const std::string&) { return true; }, &takes);
  ASSERT_EQ(takes.size(), 5u);
  for (const auto& take : takes) EXPECT_EQ(take.second, SevenZipStatus::Ok) << "member " << take.first;
  EXPECT_LT(all, made.size() * 3 / 2) << "the block was read more than once";
  std::size_t last = bytesReadFor(made, [](const std::string& n) { return n == "readme.txt"; }, &takes);
  EXPECT_GT(last, made.size() * 3 / 4) << "the members before the last are decoded to reach it";
}

// Blocks of their own: the large member nobody wants is not read at all,
// while the small ones around it are.
TEST_F(SevenZipReader, UnwantedMembersOfANonSolidArchiveAreNotDecoded) {
  const std::vector<SourceFile> files = {
      {"a.a78", imageBytes(3000, 1)}, {"b.bin", imageBytes(600000, 2)}, {"c.a78", imageBytes(3000, 3)}};
  const std::string made = archive("7zz", "7zz a -bso0 -bsp0 -ms=off ../out.7z *", files);
  NEEDS("7zz");
  std::vector<std::pair<std::string, SevenZipStatus>> takes;
  std::size_t read = bytesReadFor(made, [](const std::string& n) { return n != "b.bin"; }, &takes);
  ASSERT_EQ(takes.size(), 2u);
  for (const auto& take : takes) EXPECT_EQ(take.second, SevenZipStatus::Ok) << "member " << take.first;
  EXPECT_LT(read, made.size() / 2) << "b.bin was read";
}

}  // namespace
