// The 7z reader's statuses and limits: what is not a 7z archive or is cut,
// encrypted archives both ways, a member whose data fails its CRC, headers
// that ask for too much memory, members above the caller's limit, links and
// anti-items, and the one pass that decodes a solid block once and never
// decodes the large unwanted members of a non-solid archive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <tuple>

#include "archive/sevenzip_test_fixture.h"
#include "support/temp_folder.h"

#include <sys/resource.h>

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
    ArchiveStatus status;
  } cases[] = {
      {"nothing", "", ArchiveStatus::Damaged},
      {"a ZIP archive", std::string("PK\x03\x04", 4) + std::string(60, '\0'), ArchiveStatus::Damaged},
      {"five bytes of the signature", signature.substr(0, 5), ArchiveStatus::Damaged},
      {"the signature alone", signature, ArchiveStatus::Incomplete},
      {"cut by one byte", made.substr(0, made.size() - 1), ArchiveStatus::Incomplete},
      {"cut to half", made.substr(0, made.size() / 2), ArchiveStatus::Incomplete},
      {"start header CRC wrong", badStartCrc, ArchiveStatus::Damaged},
  };
  for (const Case& c : cases) {
    for (bool fromFile : {false, true}) {
      ArchiveRead read = readArchive(c.bytes, 1u << 20, fromFile);
      EXPECT_EQ(read.problem.status, c.status) << c.what;
      EXPECT_NE(read.problem.text, "") << c.what;
      EXPECT_FALSE(read.complete) << c.what;
      EXPECT_TRUE(read.members.empty()) << c.what;
    }
  }
}

// A listing is whole when it came from the whole header and that header
// ends the file; bytes behind it (which no writer puts there) leave the
// members listed and readable, but the listing incomplete.
TEST_F(SevenZipReader, TheListingIsWholeWhenTheHeaderEndsTheFile) {
  const std::string made = archive("7zz", "7zz a -bso0 -bsp0 ../out.7z *");
  NEEDS("7zz");
  for (const auto& [what, bytes, whole] : {std::tuple<const char*, std::string, bool>{"as made", made, true},
                                           {"with bytes behind", made + "tail", false}}) {
    ArchiveRead read = readArchive(bytes);
    EXPECT_EQ(read.complete, whole) << what;
    EXPECT_EQ(read.problem.text, whole ? "" : "Bytes behind the archive's header") << what;
    EXPECT_EQ(read.members.size(), 6u) << what;
    for (const MemberRead& m : read.extracted) EXPECT_EQ(m.status, ArchiveStatus::Ok) << what << ": " << m.name;
  }
}

TEST_F(SevenZipReader, ArchiveWithoutFilesListsNothing) {
  const std::string made = archive("bsdtar", "bsdtar --format 7zip -cf ../out.7z -T /dev/null", {});
  NEEDS("bsdtar");
  ArchiveRead read = readArchive(made);
  EXPECT_TRUE(read.problem.ok()) << read.problem.text;
  EXPECT_TRUE(read.complete);
  EXPECT_TRUE(read.members.empty());
}

// Encrypted data leaves the listing readable, every member marked;
// encrypted headers leave nothing to list.
TEST_F(SevenZipReader, EncryptedArchivesAreReportedAsEncrypted) {
  const std::string data = archive("7zz", "7zz a -bso0 -bsp0 -psecret ../out.7z *");
  NEEDS("7zz");
  ArchiveRead read = readArchive(data);
  ASSERT_TRUE(read.problem.ok()) << read.problem.text;
  ASSERT_EQ(read.extracted.size(), 5u);
  for (const MemberRead& m : read.extracted) {
    if (m.name == "empty.a78") continue;  // no data, nothing encrypted
    EXPECT_TRUE(read.members[m.index].encrypted) << m.name;
    EXPECT_EQ(m.status, ArchiveStatus::Encrypted) << m.name;
    EXPECT_EQ(m.data, "");
  }
  const std::string headers = archive("7zz", "7zz a -bso0 -bsp0 -psecret -mhe=on ../out.7z *");
  read = readArchive(headers);
  EXPECT_EQ(read.problem.status, ArchiveStatus::Encrypted);
  EXPECT_EQ(read.problem.text, "Encrypted headers");
  EXPECT_TRUE(read.members.empty());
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
    ASSERT_TRUE(read.problem.ok());
    ASSERT_EQ(read.extracted.size(), 5u);
    for (const MemberRead& m : read.extracted) {
      SCOPED_TRACE(m.name + " with byte " + std::to_string(offset) + " of game.a78 flipped");
      EXPECT_EQ(m.status, m.name == "game.a78" ? ArchiveStatus::CrcMismatch : ArchiveStatus::Ok);
      EXPECT_EQ(m.data, m.name == "game.a78" ? "" : fileNamed(files, m.name)->bytes);
    }
  }
}

// A plain header (-mhc=off) patched in place or grown, its start header's
// CRCs written again. The member's size is ours to check; the memory a
// decoder's dictionary or model takes is the library's, which either
// decodes the member right (it needs no more than its data) or refuses it:
// either way the process may not take the memory the header asks for.
struct HostileCase {
  const char* what;
  const char* method;    // -m0 of the archive patched (with -mhc=off, unless packedHeader)
  bool oneFile;          // game.a78 alone, or the standard files
  std::string pattern;   // where in the header the bytes replaced begin
  std::size_t replaced;  // how many are replaced
  std::string replacement;
  bool listed;           // the header is still read
  ArchiveStatus member;  // of every member with data (Ok: read back, or refused without data)
  bool packedHeader = false;  // the header is LZMA-packed: the pattern is in its coder
};

const HostileCase hostileCases[] = {
    // Coder flag, id 21, one byte of properties: the dictionary's.
    {"LZMA2 dictionary of 4 GiB", "LZMA2", false, std::string("\x21\x21\x01", 3), 4,
     std::string("\x21\x21\x01\x28", 4), true, ArchiveStatus::Ok},
    // LZMA: properties byte 5D, then the dictionary size.
    {"LZMA dictionary of 4 GiB", "LZMA", false, std::string("\x23\x03\x01\x01\x05\x5D", 6), 10,
     std::string("\x23\x03\x01\x01\x05\x5D\xFF\xFF\xFF\xFF", 10), true, ArchiveStatus::Ok},
    // PPMd: order, then the model's size.
    {"PPMd model of 4 GiB", "PPMd", false, std::string("\x23\x03\x04\x01\x05", 5), 10,
     std::string("\x23\x03\x04\x01\x05\x06\x00\xFF\xFF\xFF", 10), true, ArchiveStatus::Ok},
    // The unpacked size of game.a78's block (1300 bytes) made 2^40.
    {"member of 1 TiB", "Copy", true, std::string("\x0C\x85\x14", 3), 3,
     std::string("\x0C\xFC\x00\x00\x00\x00\x00\x01", 8), true, ArchiveStatus::TooLarge},
    // The file count (6) made 100 million.
    {"100 million files", "LZMA2", false, std::string("\x05\x06\x0E", 3), 3,
     std::string("\x05\xE5\x00\xE1\xF5\x0E", 6), false, ArchiveStatus::Ok},
    // The packed header's own LZMA coder (the fuzzer's first find): libarchive
    // decodes the header with a dictionary of the size it names.
    {"header's LZMA dictionary of 4 GiB", "LZMA2", false, std::string("\x23\x03\x01\x01\x05\x5D", 6), 10,
     std::string("\x23\x03\x01\x01\x05\x5D\xFF\xFF\xFF\xFF", 10), true, ArchiveStatus::Ok, true},
};

// AddressSanitizer keeps shadow memory for every allocation and clears it:
// gigabytes the real program takes without touching (a dictionary, a
// table) cost it half a minute and hundreds of megabytes. Its build does
// not measure memory and skips the dictionaries: they are about the real
// program's memory.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool underAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool underAddressSanitizer = true;
#else
constexpr bool underAddressSanitizer = false;
#endif
#else
constexpr bool underAddressSanitizer = false;
#endif

long peakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST_F(SevenZipReader, HeadersAskingForTooMuchTakeNoSuchMemory) {
  for (const HostileCase& c : hostileCases) {
    SCOPED_TRACE(c.what);
    if (underAddressSanitizer && std::string(c.what).find("GiB") != std::string::npos) continue;
    std::vector<SourceFile> files = standardFiles();
    if (c.oneFile) files.resize(1);
    std::string made = archive(
        "7zz", std::string("7zz a -bso0 -bsp0 ") + (c.packedHeader ? "" : "-mhc=off ") + "-m0=" + c.method + " ../out.7z *",
        files);
    NEEDS("7zz");
    std::size_t header = plainHeaderStart(made);
    std::size_t at = made.find(c.pattern, header);
    ASSERT_NE(at, std::string::npos) << "pattern not in the header";
    made.replace(at, c.replaced, c.replacement);
    fixStartHeader(&made, made.size() - header);
    const long before = peakKilobytes();
    ArchiveRead read = readArchive(made, (8u << 20) + 128);
    if (!underAddressSanitizer) {
      EXPECT_LT(peakKilobytes() - before, 256 * 1024) << "kilobytes taken";
    }
    EXPECT_EQ(read.nullWithOk, 0);
    if (!c.listed) {
      EXPECT_FALSE(read.problem.ok());
      EXPECT_TRUE(read.members.empty());
      continue;
    }
    ASSERT_TRUE(read.problem.ok()) << read.problem.text;
    for (const MemberRead& m : read.extracted) {
      if (read.members[m.index].size == 0) continue;
      if (c.member != ArchiveStatus::Ok) {
        EXPECT_EQ(m.status, c.member) << m.name;
      } else if (m.status == ArchiveStatus::Ok) {
        EXPECT_TRUE(m.data == fileNamed(files, m.name)->bytes) << m.name;
      }
    }
  }
}

TEST_F(SevenZipReader, MembersAboveTheLimitArePassedOver) {
  const std::vector<SourceFile> files = standardFiles();
  for (const char* solid : {"on", "off"}) {
    const std::string made = archive("7zz", std::string("7zz a -bso0 -bsp0 -ms=") + solid + " ../out.7z *", files);
    NEEDS("7zz");
    ArchiveRead read = readArchive(made, 900);
    ASSERT_EQ(read.extracted.size(), 5u);
    for (const MemberRead& m : read.extracted) {
      const std::string& bytes = fileNamed(files, m.name)->bytes;
      EXPECT_EQ(m.status, bytes.size() > 900 ? ArchiveStatus::TooLarge : ArchiveStatus::Ok) << m.name;
      EXPECT_EQ(m.data, bytes.size() > 900 ? "" : bytes) << m.name;
    }
  }
}

// A link is listed without data and never handed over as a file's bytes.
TEST_F(SevenZipReader, LinksAreListedButNeverReadAsFiles) {
  const std::string made = archive("7zz", "ln -s game.a78 link.a78 && 7zz a -bso0 -bsp0 -snl ../out.7z *");
  NEEDS("7zz");
  ArchiveRead read = readArchive(made);
  ASSERT_TRUE(read.problem.ok()) << read.problem.text;
  ASSERT_EQ(read.extracted.size(), 6u);
  for (const MemberRead& m : read.extracted) {
    EXPECT_EQ(read.members[m.index].size, m.name == "link.a78" ? 0u : fileNamed(standardFiles(), m.name)->bytes.size());
    EXPECT_EQ(m.status, m.name == "link.a78" ? ArchiveStatus::Unsupported : ArchiveStatus::Ok) << m.name;
  }
}

// An update that records deletions writes anti-items, with attributes for
// some files only: whatever the library makes of them, no member comes out
// with other bytes than its own.
TEST_F(SevenZipReader, AnUpdateWithAntiItemsGivesOnlyWhatItHolds) {
  const std::string made = archive(
      "7zz", "7zz a -bso0 -bsp0 ../base.7z . && rm notes.txt && rm -r sub && "
             "7zz u -bso0 -bsp0 ../base.7z -u- '-up0q3r2x2y2z0w2!../out.7z' .");
  NEEDS("7zz");
  ArchiveRead read = readArchive(made);
  EXPECT_EQ(read.nullWithOk, 0);
  for (const MemberRead& m : read.extracted) {
    if (m.status != ArchiveStatus::Ok || read.members[m.index].size == 0) continue;
    const SourceFile* f = fileNamed(standardFiles(), m.name);
    ASSERT_NE(f, nullptr) << m.name;
    EXPECT_TRUE(m.data == f->bytes) << m.name;
  }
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
                         std::vector<std::pair<std::string, ArchiveStatus>>* takes) {
  class Sink : public ArchiveMemberSink {
   public:
    Sink(std::function<bool(const std::string&)> wanted, std::vector<std::pair<std::string, ArchiveStatus>>* takes)
        : wanted_(std::move(wanted)), takes_(takes) {}
    bool wants(std::size_t, const ArchiveMember& m) override { return wanted_(m.name); }
    void take(std::size_t i, const ArchiveMember&, const unsigned char*, const ArchiveProblem& p) override {
      takes_->push_back({std::to_string(i), p.status});
    }

   private:
    std::function<bool(const std::string&)> wanted_;
    std::vector<std::pair<std::string, ArchiveStatus>>* takes_;
  } sink(wanted, takes);
  CountedFile counted{&archive};
  FILE* file = countingFile(&counted);
  setvbuf(file, nullptr, _IONBF, 0);
  std::unique_ptr<ArchiveReader> reader = openLibarchive7z(ByteSource::ofFile(file, archive.size()));
  EXPECT_TRUE(reader->complete()) << reader->problem().text;
  reader->readMembers(1u << 24, sink);
  reader.reset();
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
  std::vector<std::pair<std::string, ArchiveStatus>> takes;
  std::size_t all = bytesReadFor(made, [](const std::string&) { return true; }, &takes);
  ASSERT_EQ(takes.size(), 5u);
  for (const auto& take : takes) EXPECT_EQ(take.second, ArchiveStatus::Ok) << "member " << take.first;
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
  std::vector<std::pair<std::string, ArchiveStatus>> takes;
  std::size_t read = bytesReadFor(made, [](const std::string& n) { return n != "b.bin"; }, &takes);
  ASSERT_EQ(takes.size(), 2u);
  for (const auto& take : takes) EXPECT_EQ(take.second, ArchiveStatus::Ok) << "member " << take.first;
  EXPECT_LT(read, made.size() / 2) << "b.bin was read";
}

}  // namespace
