// Recognising TorrentZip archives: the references and the writer's own
// output are recognised; copies that differ anywhere but in the compressed
// bytes are not, even with a comment that names their directory's CRC; and
// no cut or flipped byte makes the check read outside the archive.
#include "archive/torrentzip_check.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <memory>

#include "archive/torrentzip_test_support.h"
#include "archive/zip_test_fixture.h"

namespace {

// Asks the check about a copy of the bytes in a block of exactly their
// length, so that a read past the end shows under the sanitizers.
bool recognised(const std::string& zip, const std::string& name) {
  std::unique_ptr<unsigned char[]> exact(new unsigned char[zip.size()]);
  std::copy(zip.begin(), zip.end(), exact.get());
  return isTorrentZipOf(exact.get(), zip.size(), bytesOf(name), name.size());
}

std::size_t endRecordAt(const std::string& zip) { return zip.size() - 44; }

// Writes the comment that names the CRC of the directory the end record
// points at: an altered archive that still carries a valid comment.
void reseal(std::string& zip) {
  const std::size_t end = endRecordAt(zip);
  const std::string directory = zip.substr(get32(zip, end + 16), get32(zip, end + 12));
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08X",
                static_cast<unsigned>(crc32(0, bytesOf(directory), static_cast<uInt>(directory.size()))));
  zip.replace(zip.size() - 8, 8, hex);
}

// Inserts bytes into the central entry behind its name, counted in the
// length field at `lengthAt` (of the entry) and in the directory's size.
void growCentralEntry(std::string& zip, std::size_t lengthAt, const std::string& bytes) {
  const std::size_t end = endRecordAt(zip);
  const std::size_t central = get32(zip, end + 16);
  zip.insert(central + 46 + get16(zip, central + 28), bytes);
  put16(zip, central + lengthAt, static_cast<unsigned>(bytes.size()));
  put32(zip, end + bytes.size() + 12, static_cast<std::uint32_t>(get32(zip, end + bytes.size() + 12) + bytes.size()));
}

const std::string memberName = "Game (USA).a78";
const std::string memberData = sampleText(5000);

}  // namespace

TEST(TorrentZipCheck, RecognisesEachReferenceUnderItsOwnNameOnly) {
  SKIP_WITHOUT_REFERENCES();
  std::vector<std::string> names;
  for (const char* file : torrentZipReferences) names.push_back(readOnlyMember(referencePath(file)).name);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string zip = fileBytes(referencePath(torrentZipReferences[i]));
    for (std::size_t j = 0; j < names.size(); ++j) {
      EXPECT_EQ(recognised(zip, names[j]), i == j) << torrentZipReferences[i] << " asked for " << names[j];
    }
  }
}

TEST(TorrentZipCheck, RecognisesTheWritersOutput) {
  const std::vector<ZipMember> members = {
      {"empty.a78", ""},
      {memberName, memberData},
      {"Caf\xC3\xA9 (France).bin", sampleBinary(20000)},
  };
  for (const ZipMember& m : members) EXPECT_TRUE(recognised(torrentZip(m.name, m.data), m.name)) << m.name;
}

TEST(TorrentZipCheck, RejectsAlteredCopies) {
  struct Alteration {
    const char* what;
    std::function<void(std::string&)> alter;
    bool resealed;  // the comment names the altered directory's CRC
    std::string asked = memberName;
  };
  const std::string base = torrentZip(memberName, memberData);
  const std::size_t c = 30 + memberName.size() + deflateRaw(memberData).size();  // central entry
  const auto cut = [](std::size_t keep) { return [keep](std::string& z) { z.resize(keep); }; };
  const std::vector<Alteration> alterations = {
      {"comment names another CRC", [](std::string& z) { z.back() = z.back() == '0' ? '1' : '0'; }, false},
      {"comment in lower-case hexadecimal",
       [](std::string& z) {
         for (std::size_t i = z.size() - 8; i < z.size(); ++i) z[i] = static_cast<char>(std::tolower(z[i]));
       },
       false},
      {"comment of another tool", [](std::string& z) { z.replace(z.size() - 22, 14, "TORRENTZIPPED_"); }, false},
      {"asked for another name", [](std::string&) {}, false, "Game (Europe).a78"},
      {"asked for the name in lower case", [](std::string&) {}, false, "game (usa).a78"},
      {"asked for a prefix of the name", [](std::string&) {}, false, "Game (USA).a7"},
      {"local header names another member", [](std::string& z) { z[30] = 'N'; }, false},
      {"UTF-8 flag in the local header", [](std::string& z) { put16(z, 6, 0x0802); }, false},
      {"flags 0 in the central entry", [c](std::string& z) { put16(z, c + 8, 0); }, true},
      {"time 0 in the local header", [](std::string& z) { put16(z, 10, 0); }, false},
      {"another date in the central entry", [c](std::string& z) { put16(z, c + 14, 0x5821); }, true},
      {"made by Unix 2.0", [c](std::string& z) { put16(z, c + 4, 0x0314); }, true},
      {"version needed 10 in the local header", [](std::string& z) { put16(z, 4, 10); }, false},
      {"stored method in both headers",
       [c](std::string& z) {
         put16(z, 8, 0);
         put16(z, c + 10, 0);
       },
       true},
      {"external attributes set", [c](std::string& z) { put32(z, c + 38, 0x20); }, true},
      {"local size one more", [](std::string& z) { put32(z, 22, get32(z, 22) + 1); }, false},
      {"size of the Zip64 marker in both headers",
       [c](std::string& z) {
         put32(z, 22, 0xFFFFFFFF);
         put32(z, c + 24, 0xFFFFFFFF);
       },
       true},
      {"central CRC differs from the local", [c](std::string& z) { z[c + 16] ^= 1; }, true},
      {"extra field in the local header",
       [](std::string& z) {
         z.insert(30 + memberName.size(), std::string("UT\0\0", 4));
         put16(z, 28, 4);
         put32(z, endRecordAt(z) + 16, get32(z, endRecordAt(z) + 16) + 4);
       },
       true},
      {"extra field in the central entry", [](std::string& z) { growCentralEntry(z, 30, std::string("UT\0\0", 4)); },
       true},
      {"comment on the central entry", [](std::string& z) { growCentralEntry(z, 32, "x"); }, true},
      {"two entries counted",
       [](std::string& z) {
         put16(z, endRecordAt(z) + 8, 2);
         put16(z, endRecordAt(z) + 10, 2);
       },
       false},
      {"a byte in front", [](std::string& z) { z.insert(0, 1, '\0'); }, false},
      {"a byte behind", [](std::string& z) { z += '\0'; }, false},
      {"the same member in an ordinary ZIP",
       [](std::string& z) { z = makeZip({{memberName, memberData, true, false}}, "TORRENTZIPPED-00000000"); }, true},
      {"comment cut off",
       [](std::string& z) {
         z.resize(z.size() - 22);
         put16(z, z.size() - 2, 0);
       },
       false},
      {"cut to nothing", cut(0), false},
      {"cut to the local header", cut(30), false},
      {"cut in half", cut(base.size() / 2), false},
      {"cut by one byte", cut(base.size() - 1), false},
  };
  ASSERT_TRUE(recognised(base, memberName));
  for (const Alteration& a : alterations) {
    SCOPED_TRACE(a.what);
    std::string zip = base;
    a.alter(zip);
    if (a.resealed) reseal(zip);
    ASSERT_TRUE(zip != base || a.asked != memberName) << "the alteration changes nothing";
    EXPECT_FALSE(recognised(zip, a.asked));
  }
}

// Every length short of the whole, and every byte of the archive flipped:
// only a flip inside the compressed bytes, which the check leaves to the
// reading, keeps the archive recognised. A flipped central entry stays
// unrecognised with its comment made right again.
TEST(TorrentZipCheck, EveryCutAndEveryFlippedByteIsJudgedWithinBounds) {
  const std::string name = "a.a78";
  const std::string base = torrentZip(name, sampleText(60));
  const std::size_t dataAt = 30 + name.size();
  const std::size_t directoryAt = base.size() - 44 - 46 - name.size();
  for (std::size_t keep = 0; keep < base.size(); ++keep) {
    EXPECT_FALSE(recognised(base.substr(0, keep), name)) << "cut to " << keep;
  }
  for (std::size_t at = 0; at < base.size(); ++at) {
    std::string zip = base;
    zip[at] ^= 0x41;
    EXPECT_EQ(recognised(zip, name), at >= dataAt && at < directoryAt) << "flipped at " << at;
    if (at >= directoryAt && at < base.size() - 44) {
      reseal(zip);
      EXPECT_FALSE(recognised(zip, name)) << "flipped at " << at << ", resealed";
    }
  }
}
