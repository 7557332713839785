// RAR 2.9 and RAR5 archives through libarchive, against the real archives of
// ../shared/fixtures/rar-newer and what unar extracts from them: every member
// of an archive unar reads whole comes out with unar's bytes or is refused
// with a reason the reader states (never different bytes); every damaged,
// hostile or encrypted archive ends in a refusal, quickly, without a crash.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "archive/libarchive_rar.h"
#include "archive/rar_headers.h"
#include "core/byte_source.h"
#include "core/crc32.h"
#include "support/shell_tools.h"
#include "support/temp_folder.h"

namespace {

const std::string fixtureFolder = NUVO_SOURCE_DIR "/../shared/fixtures/rar-newer";

// Large enough for every member of the fixtures (the largest is 20 MB).
constexpr std::uint64_t memberLimit = 64u << 20;

// Valid archives that libarchive 3.7.4 cannot decode (their fixes came
// later upstream): refused with libarchive's reason, never read wrong.
const char* const beyondTheLibrary[] = {
    "libarchive_rar3_lowdist_reset.rar",          // "Bad RAR file data"
    "libarchive_rar5_main_block_extra_bytes.rar",  // "Too small block encountered"
    "libarchive_rar5_skip_block_extra_bytes.rar",
};

bool isBeyondTheLibrary(const std::string& name) {
  return std::find(std::begin(beyondTheLibrary), std::end(beyondTheLibrary), name) != std::end(beyondTheLibrary);
}

// Seconds any one archive may take, sanitizers included.
constexpr double secondsPerArchive = 60;

std::vector<unsigned char> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The process's peak resident memory so far, in MiB.
long peakMegabytes() {
  struct rusage usage;
  return getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_maxrss / 1024 : 0;
}

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The volumes of a set from its first, named as RAR names them, in order,
// until one is missing; held in memory.
struct Volumes {
  std::vector<std::vector<unsigned char>> bytes;
  std::vector<ByteSource> sources;
};

std::unique_ptr<Volumes> collectVolumes(const std::string& first) {
  auto v = std::make_unique<Volumes>();
  for (std::size_t i = 0;; ++i) {
    std::string name = i == 0 ? first : rarVolumeName(first, i);
    if (name.empty() || !exists(name)) break;
    v->bytes.push_back(fileBytes(name));
    if (rarVolumeName(first, 0).empty()) break;  // not named as a set
  }
  for (const auto& b : v->bytes) v->sources.push_back(ByteSource::inMemory(b.data(), b.size()));
  return v;
}

// Collects what the pass hands over.
class Collector : public ArchiveMemberSink {
 public:
  struct Result {
    ArchiveProblem problem;
    std::vector<unsigned char> data;
  };
  bool wants(std::size_t, const ArchiveMember&) override { return true; }
  void take(std::size_t index, const ArchiveMember& member, const unsigned char* data,
            const ArchiveProblem& problem) override {
    Result& r = results[index];
    r.problem = problem;
    EXPECT_EQ(problem.ok(), data != nullptr) << member.name;  // empty members too
    if (data != nullptr) r.data.assign(data, data + member.size);
    ++takes[index];
  }
  std::map<std::size_t, Result> results;
  std::map<std::size_t, int> takes;
};

// What unar extracts from an archive: its files by path below the folder.
struct UnarResult {
  bool whole = false;  // unar exited 0
  TempFolder folder{"nuvo-unar-"};
};

std::unique_ptr<UnarResult> unarExtract(const std::string& archive) {
  auto r = std::make_unique<UnarResult>();
  std::string command = "timeout 120 unar -q -f -D -p '' -o " + shellQuoted(r->folder.path()) + " " +
                        shellQuoted(archive) + " </dev/null >/dev/null 2>&1; echo $?";
  r->whole = commandOutput(command) == "0\n";
  return r;
}

bool isFirstVolumeOrSingle(const std::string& name) {
  std::size_t n = name.find(".part");
  if (n == std::string::npos) return true;
  std::size_t digits = n + 5;
  while (digits < name.size() && name[digits] == '0') ++digits;
  return digits < name.size() && name[digits] == '1' && name.compare(digits + 1, 4, ".rar") == 0;
}

std::string statusWord(ArchiveStatus s) {
  switch (s) {
    case ArchiveStatus::Ok: return "ok";
    case ArchiveStatus::Unreadable: return "unreadable";
    case ArchiveStatus::Damaged: return "damaged";
    case ArchiveStatus::Incomplete: return "incomplete";
    case ArchiveStatus::Encrypted: return "encrypted";
    case ArchiveStatus::Unsupported: return "unsupported";
    case ArchiveStatus::CrcMismatch: return "crc";
    case ArchiveStatus::TooLarge: return "too large";
    case ArchiveStatus::NoMemory: return "no memory";
  }
  return "?";
}

TEST(LibarchiveRar, FixtureTableReadsRightOrRefusesWithReason) {
  if (!exists(fixtureFolder)) GTEST_SKIP() << "RAR fixtures not found in ../shared/fixtures/rar-newer";
  const bool unar = haveTool("unar");
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(fixtureFolder)) {
    std::string name = e.path().filename().string();
    unsigned char start[rarSignatureBytes] = {};
    std::ifstream in(e.path(), std::ios::binary);
    in.read(reinterpret_cast<char*>(start), sizeof start);
    if (rarFormatOf(start, static_cast<std::size_t>(in.gcount())) == RarFormat::None) continue;  // SFX, texts
    if (isFirstVolumeOrSingle(name)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  ASSERT_GT(names.size(), 50u);

  int readRight = 0, refused = 0, wrong = 0, unverified = 0, archivesWhole = 0;
  std::string table;
  for (const std::string& name : names) {
    const std::string path = fixtureFolder + "/" + name;
    auto volumes = collectVolumes(path);
    const long peakBefore = peakMegabytes();
    auto started = std::chrono::steady_clock::now();
    std::unique_ptr<ArchiveReader> reader = openLibarchiveRar(volumes->sources);
    Collector got;
    reader->readMembers(memberLimit, got);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_LT(seconds, secondsPerArchive) << name;

    std::unique_ptr<UnarResult> oracle = unar ? unarExtract(path) : nullptr;
    int right = 0, refusals = 0;
    std::string reasons;
    for (std::size_t i = 0; i < reader->members().size(); ++i) {
      const ArchiveMember& m = reader->members()[i];
      if (m.folder) continue;
      EXPECT_EQ(got.takes[i], 1) << name << ": " << m.name;
      const Collector::Result& r = got.results[i];
      if (!r.problem.ok()) {
        EXPECT_FALSE(r.problem.text.empty()) << name << ": " << m.name;
        ++refusals;
        std::string reason = " [" + statusWord(r.problem.status) + ": " + r.problem.text + "]";
        if (reasons.find(reason) == std::string::npos) reasons += reason;
        continue;
      }
      EXPECT_EQ(r.data.size(), m.size) << name << ": " << m.name;
      if (oracle == nullptr || !oracle->whole || !exists(oracle->folder / m.name)) {
        ++unverified;
        continue;
      }
      if (fileBytes(oracle->folder / m.name) == r.data) {
        ++right;
      } else {
        ++wrong;
        ADD_FAILURE() << name << ": " << m.name << " differs from what unar extracts";
      }
    }
    if (!reader->complete() && reasons.find(reader->problem().text) == std::string::npos) {
      reasons += " [archive: " + reader->problem().text + "]";
    }
    if (refusals > 0 || !reader->complete()) ++refused;
    // An archive unar extracts whole, with no encrypted member, is read
    // right but for members the reader refuses for what they are (links,
    // solid followers), never for damage.
    if (oracle != nullptr && oracle->whole && !isBeyondTheLibrary(name)) {
      ++archivesWhole;
      for (const auto& [i, r] : got.results) {
        if (r.problem.ok() || reader->members()[i].encrypted) continue;
        EXPECT_TRUE(r.problem.status == ArchiveStatus::Unsupported || r.problem.status == ArchiveStatus::TooLarge)
            << name << ": " << reader->members()[i].name << ": " << r.problem.text;
      }
    }
    readRight += right;
    char line[160];
    std::snprintf(line, sizeof line, "%-52s %2zu vol %3d right %3d refused %5.2fs%s", name.c_str(),
                  volumes->sources.size(), right, refusals, seconds, oracle && oracle->whole ? "" : " (unar: not whole)");
    // libarchive's own memory shows where it raised the process's peak.
    const long peakAfter = peakMegabytes();
    if (peakAfter > peakBefore + 64) reasons += " [peak memory " + std::to_string(peakAfter) + " MiB]";
    table += line + reasons + "\n";
  }
  std::printf("%s", table.c_str());
  std::printf("members read right: %d, archives with refusals or incomplete: %d, wrong: %d, "
              "read (CRC-checked) where unar fails: %d; archives unar extracts whole: %d of %zu\n",
              readRight, refused, wrong, unverified, archivesWhole, names.size());
  if (!unar) std::printf("unar not installed: members read were not compared with its bytes\n");
  EXPECT_EQ(wrong, 0);
}

std::unique_ptr<Volumes> fixtureVolumes(const std::string& first, std::size_t keep) {
  auto v = collectVolumes(fixtureFolder + "/" + first);
  if (v->bytes.size() > keep) {
    v->bytes.resize(keep);
    v->sources.erase(v->sources.begin() + static_cast<std::ptrdiff_t>(keep), v->sources.end());
  }
  return v;
}

// A set with a volume missing is incomplete, and no member in the missing
// part comes out short: each is refused.
TEST(LibarchiveRar, SetWithMissingVolumeIsIncompleteNeverShort) {
  if (!exists(fixtureFolder)) GTEST_SKIP() << "RAR fixtures not found in ../shared/fixtures/rar-newer";
  for (const char* first : {"libarchive_rar5_multiarchive.part01.rar", "libarchive_rar_multivolume.part0001.rar",
                            "libarchive_rar5_multiarchive_solid.part01.rar"}) {
    auto whole = fixtureVolumes(first, 99);
    ASSERT_GT(whole->sources.size(), 2u) << first;
    std::unique_ptr<ArchiveReader> full = openLibarchiveRar(whole->sources);
    EXPECT_TRUE(full->complete()) << first << ": " << full->problem().text;
    for (std::size_t keep = 1; keep < whole->sources.size(); ++keep) {
      auto part = fixtureVolumes(first, keep);
      std::unique_ptr<ArchiveReader> reader = openLibarchiveRar(part->sources);
      EXPECT_FALSE(reader->complete()) << first << " with " << keep;
      EXPECT_EQ(reader->problem().status, ArchiveStatus::Incomplete) << first << " with " << keep;
      Collector got;
      reader->readMembers(memberLimit, got);
      for (const auto& [i, r] : got.results) {
        if (!r.problem.ok()) continue;
        // What comes out is exactly what the whole set holds.
        std::vector<unsigned char> same;
        ASSERT_TRUE(readArchiveMember(*full, i, memberLimit, &same).ok());
        EXPECT_EQ(r.data, same) << first << " with " << keep << ": " << reader->members()[i].name;
      }
    }
  }
}

// A RAR 2.9 filter program claiming more static data than its own bytes
// hold: the library we build refuses it as damaged instead of allocating
// what the claim says (about 1 GB for this 125-byte archive).
TEST(LibarchiveRar, FilterStaticDataBeyondTheProgramIsDamagedNotAllocated) {
  if (!exists(fixtureFolder)) GTEST_SKIP() << "RAR fixtures not found in ../shared/fixtures/rar-newer";
  auto v = collectVolumes(fixtureFolder + "/libarchive_rar_unbound_staticdata.rar");
  std::unique_ptr<ArchiveReader> reader = openLibarchiveRar(v->sources);
  const long peakBefore = peakMegabytes();
  Collector got;
  reader->readMembers(memberLimit, got);
  EXPECT_LT(peakMegabytes(), peakBefore + 64);
  ASSERT_EQ(got.results.size(), 1u);
  EXPECT_EQ(got.results.begin()->second.problem.status, ArchiveStatus::Damaged);
}

// The limit: a member above it is not decoded; at it, it is read.
TEST(LibarchiveRar, MemberAboveTheLimitIsNotRead) {
  if (!exists(fixtureFolder)) GTEST_SKIP() << "RAR fixtures not found in ../shared/fixtures/rar-newer";
  for (const char* name : {"libarchive_rar5_compressed.rar", "libarchive_rar_compress_normal.rar"}) {
    auto v = collectVolumes(fixtureFolder + "/" + name);
    std::unique_ptr<ArchiveReader> reader = openLibarchiveRar(v->sources);
    ASSERT_TRUE(reader->complete()) << name;
    std::size_t i = 0;
    while (i < reader->members().size() && reader->members()[i].size < 2) ++i;
    ASSERT_LT(i, reader->members().size()) << name;
    const std::uint64_t size = reader->members()[i].size;
    std::vector<unsigned char> out;
    EXPECT_EQ(readArchiveMember(*reader, i, size - 1, &out).status, ArchiveStatus::TooLarge) << name;
    EXPECT_TRUE(out.empty());
    ArchiveProblem atLimit = readArchiveMember(*reader, i, size, &out);
    EXPECT_TRUE(atLimit.ok()) << name << ": " << atLimit.text;
    EXPECT_EQ(out.size(), size);
    EXPECT_EQ(crc32Of(out.data(), out.size()), reader->members()[i].crc);
  }
}

// A RAR5 holding a ZIP is read as RAR5: its member is the ZIP's bytes.
TEST(LibarchiveRar, ReadsOnlyTheFormatTheSignatureNames) {
  if (!exists(fixtureFolder)) GTEST_SKIP() << "RAR fixtures not found in ../shared/fixtures/rar-newer";
  auto v = collectVolumes(fixtureFolder + "/libarchive_rar5_zip_in_rar.rar");
  std::unique_ptr<ArchiveReader> reader = openLibarchiveRar(v->sources);
  EXPECT_STREQ(reader->formatName(), "RAR5");
  std::size_t zip = 0;
  while (zip < reader->members().size() && reader->members()[zip].name != "payload/inner.zip") ++zip;
  ASSERT_LT(zip, reader->members().size());
  std::vector<unsigned char> out;
  ASSERT_TRUE(readArchiveMember(*reader, zip, memberLimit, &out).ok());
  ASSERT_GE(out.size(), 4u);
  EXPECT_EQ(out[0], 'P');
  EXPECT_EQ(out[1], 'K');
}

void putLe16(std::vector<unsigned char>* out, unsigned v) {
  out->push_back(static_cast<unsigned char>(v));
  out->push_back(static_cast<unsigned char>(v >> 8));
}

void putLe32(std::vector<unsigned char>* out, std::uint32_t v) {
  putLe16(out, v & 0xFFFF);
  putLe16(out, v >> 16);
}

// A RAR 2.9 archive of one member "a.a78" whose packed data is `data`, with
// every header's CRC right (the member's CRC is of nothing in particular).
std::vector<unsigned char> rar29Archive(const std::vector<unsigned char>& data, std::uint32_t unpacked) {
  std::vector<unsigned char> out = {'R', 'a', 'r', '!', 0x1a, 0x07, 0x00};
  auto block = [&out](std::vector<unsigned char> body) {  // type, flags, size, rest
    std::vector<unsigned char> h;
    h.insert(h.end(), body.begin(), body.begin() + 3);
    putLe16(&h, static_cast<unsigned>(body.size() + 4));
    h.insert(h.end(), body.begin() + 3, body.end());
    std::uint32_t crc = crc32Of(h.data(), h.size()) & 0xFFFF;
    putLe16(&out, crc);
    out.insert(out.end(), h.begin(), h.end());
  };
  block({0x73, 0x00, 0x00, 0, 0, 0, 0, 0, 0});  // main header, no flags
  std::vector<unsigned char> file = {0x74, 0x00, 0x80};  // file header, data follows
  putLe32(&file, static_cast<std::uint32_t>(data.size()));
  putLe32(&file, unpacked);
  file.push_back(2);  // Windows host
  putLe32(&file, 0x12345678);
  putLe32(&file, 0);
  file.push_back(29);    // the RAR 2.9 method
  file.push_back(0x33);  // normal compression
  putLe16(&file, 5);
  putLe32(&file, 0x20);
  for (char c : std::string("a.a78")) file.push_back(static_cast<unsigned char>(c));
  block(file);
  out.insert(out.end(), data.begin(), data.end());
  block({0x7b, 0x00, 0x40});  // end of archive
  return out;
}

// A PPMd model that asks for more memory than an image needs is refused
// before libarchive takes it (it would take up to 256 MiB); damaged data
// behind a modest one is a damaged member, not a crash.
TEST(LibarchiveRar, LargePpmdModelIsRefusedBeforeDecoding) {
  struct Case {
    std::vector<unsigned char> data;
    ArchiveStatus status;
  } cases[] = {
      {{0xA0, 0xFF, 0x00, 0x00}, ArchiveStatus::Unsupported},  // PPMd, 256 MiB
      {{0xA0, 0x40, 0x00, 0x00}, ArchiveStatus::Unsupported},  // PPMd, 65 MiB
      {{0xA0, 0x0F, 0x00, 0x00}, ArchiveStatus::Damaged},      // PPMd, 16 MiB, then nonsense: damaged or CRC
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> bytes = rar29Archive(c.data, 1000);
    std::vector<ByteSource> volumes = {ByteSource::inMemory(bytes.data(), bytes.size())};
    std::unique_ptr<ArchiveReader> reader = openLibarchiveRar(volumes);
    ASSERT_TRUE(reader->complete()) << reader->problem().text;
    ASSERT_EQ(reader->members().size(), 1u);
    std::vector<unsigned char> out;
    ArchiveProblem p = readArchiveMember(*reader, 0, memberLimit, &out);
    if (c.status == ArchiveStatus::Damaged && p.status == ArchiveStatus::CrcMismatch) p.status = c.status;
    EXPECT_EQ(p.status, c.status) << p.text;
    EXPECT_FALSE(p.text.empty());
  }
}

// Found by fuzzing: a RAR5 archive with names that are not ASCII, read in
// the C locale while errno holds ENOMEM from some earlier failed
// allocation. libarchive ended the program there ("No memory"), taking the
// stale errno for its own; the reader clears it before each call.
TEST(LibarchiveRar, StaleOutOfMemoryErrnoDoesNotEndTheProgram) {
  static const unsigned char bytes[] = {
    0x52, 0x61, 0x72, 0x21, 0x1a, 0x07, 0x01, 0x00, 0xf3, 0xe1, 0x82, 0xeb, 0x0b, 0x01, 0x05, 0x07,
    0x00, 0x06, 0x01, 0x01, 0x80, 0x80, 0x80, 0x00, 0x3c, 0xfd, 0x32, 0x10, 0x28, 0x02, 0x03, 0x0b,
    0x8d, 0x00, 0x04, 0x8d, 0x00, 0x20, 0xe6, 0xc6, 0xe6, 0xeb, 0x80, 0x00, 0x00, 0x0c, 0xf0, 0x9f,
    0x91, 0x8b, 0xf0, 0x9f, 0x8c, 0x8e, 0x2e, 0x74, 0x78, 0x74, 0x0a, 0x03, 0x02, 0x46, 0x89, 0x78,
    0x56, 0xf2, 0xeb, 0xd9, 0x01, 0x48, 0x65, 0x6c, 0x6c, 0x6f, 0x2c, 0x20, 0x77, 0x6f, 0x72, 0x6c,
    0x64, 0x21, 0x23, 0xd9, 0x8b, 0x08, 0x48, 0x02, 0x03, 0x1c, 0x00, 0x04, 0x0d, 0x20, 0x00, 0x00,
    0x00, 0x00, 0x80, 0x00, 0x00, 0x1d, 0xe2, 0x92, 0xbd, 0xe2, 0x93, 0x90, 0xe2, 0x93, 0xa1, 0xe2,
    0x93, 0x93, 0x20, 0xe2, 0x93, 0x81, 0xe2, 0x93, 0x98, 0xe2, 0x93, 0x9d, 0xe2, 0x93, 0x9a, 0x2e,
    0x74, 0x78, 0x74, 0x0a, 0x03, 0x02, 0x46, 0x89, 0x78, 0x56, 0xf2, 0xeb, 0xd9, 0x01, 0x10, 0x05,
    0x04, 0x00, 0x0c, 0xf0, 0x9f, 0x91, 0x8b, 0xf0, 0x9f, 0x8c, 0x8e, 0x2e, 0x74, 0x78, 0x74, 0x90,
    0xd1, 0xce, 0x47, 0x61, 0x02, 0x03, 0x1c, 0x00, 0x04, 0x00, 0xa0, 0x08, 0x00, 0x00, 0x00, 0x00,
    0x80, 0x00, 0x00, 0x35, 0xf0, 0x9d, 0x92, 0xae, 0xf0, 0x9d, 0x93, 0x8e, 0xf0, 0x9d, 0x93, 0x82,
    0xf0, 0x9d, 0x92, 0xb7, 0xf0, 0x9d, 0x91, 0x9c, 0xf0, 0x9d, 0x93, 0x81, 0xf0, 0x9d, 0x92, 0xbe,
    0xf0, 0x9d, 0x92, 0xb8, 0x20, 0xf0, 0x9d, 0x90, 0xbf, 0xf0, 0x9d, 0x92, 0xbe, 0xf0, 0x9d, 0x93,
    0x83, 0xf0, 0x9d, 0x93, 0x80, 0x2e, 0x74, 0x78, 0x74, 0x0a, 0x03, 0x02, 0x1e, 0x5c, 0x7a, 0x9e,
    0x04, 0xec, 0xd9, 0x01, 0x10, 0x05, 0x02, 0x00, 0x0c, 0xf0, 0x9f, 0x91, 0x8b, 0xf0, 0x9f, 0x8c,
    0x8e, 0x2e, 0x74, 0x78, 0x74, 0x1d, 0x77, 0x56, 0x51, 0x03, 0x05, 0x04, 0x00,
  };
  std::string ctype = std::setlocale(LC_CTYPE, nullptr);
  std::setlocale(LC_CTYPE, "C");
  std::vector<ByteSource> volumes = {ByteSource::inMemory(bytes, sizeof bytes)};
  std::unique_ptr<ArchiveReader> reader = openLibarchiveRar(volumes);
  Collector got;
  errno = ENOMEM;
  reader->readMembers(memberLimit, got);
  for (const auto& [i, takes] : got.takes) EXPECT_EQ(takes, 1) << i;
  std::setlocale(LC_CTYPE, ctype.c_str());
}

// The locale the program sets at its start takes multibyte characters, and
// only the character types change.
TEST(LibarchiveRar, NameLocaleIsUtf8) {
  std::string numeric = std::setlocale(LC_NUMERIC, nullptr);
  ASSERT_TRUE(setArchiveNameLocale());
  EXPECT_GT(MB_CUR_MAX, 1u);
  wchar_t wide[4] = {};
  EXPECT_EQ(std::mbstowcs(wide, "\xc3\xa9", 4), 1u);  // é
  EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), numeric);
  std::setlocale(LC_CTYPE, "C");
}

TEST(LibarchiveRar, NamesVolumesAsRarDoes) {
  EXPECT_EQ(rarVolumeName("a/x.part1.rar", 0), "a/x.part1.rar");
  EXPECT_EQ(rarVolumeName("a/x.part01.rar", 11), "a/x.part12.rar");
  EXPECT_EQ(rarVolumeName("x.PART001.RAR", 1), "x.PART002.RAR");
  EXPECT_EQ(rarVolumeName("x.part1.rar", 9), "");  // out of digits
  EXPECT_EQ(rarVolumeName("x.rar", 1), "x.r00");
  EXPECT_EQ(rarVolumeName("x.RAR", 101), "x.S00");
  EXPECT_EQ(rarVolumeName("x.zip", 1), "");
}

}  // namespace
