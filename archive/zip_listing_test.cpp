// Whether a listing was the whole archive: single fields of the two-member
// base archive damaged, each giving the flaw the reader names (none where
// the archive is still whole), from memory and from a file alike. A tidy
// run removes an archive only when there is none.
#include <functional>

#include "archive/zip_reader.h"
#include "archive/zip_test_fixture.h"

namespace {

// One case of the table: `what` labels the trace, `damage` edits a copy of the base archive at
// offsets the Layout found in the undamaged base, and `flaw` is the text zipListingFlaw must give.
struct ListingDamage {
  const char* what;
  std::function<void(std::string&, const Layout&)> damage;
  const char* flaw;  // null: the listing is whole
};

const std::vector<ListingDamage>& listingDamages() {
  static const std::vector<ListingDamage> table = {
      {"intact", [](std::string&, const Layout&) {}, nullptr},
      {"sizes behind the data (a data descriptor)",
       [](std::string& z, const Layout&) {
         // The whole archive is replaced here: the reader compares local CRC and sizes only when
         // the local header's flag bit 3 is clear, so this archive still lists as whole.
         z = makeZip({{"game.a78", deflatedData, true, true}, {"notes.bin", storedData, false, true}});
       },
       nullptr},
      {"end record counts one entry",
       [](std::string& z, const Layout& at) {
         // Entries on this disk and total entries change together, since zipOpen refuses a record
         // where they differ ("Cannot span disks") and the verdict would then be "not opened"; the
         // listing returns two entries against the one counted.
         put16(z, at.end + 8, 1);
         put16(z, at.end + 10, 1);
       },
       "Entry count differs from the end record"},
      {"end record counts three entries",
       [](std::string& z, const Layout& at) {
         // The directory still ends after two entries, so End comes with 2 listed against 3
         // counted.
         put16(z, at.end + 8, 3);
         put16(z, at.end + 10, 3);
       },
       "Entry count differs from the end record"},
      {"second name length 60000", [](std::string& z, const Layout& at) { put16(z, at.central1 + 28, 60000); },
       "Invalid filename length in directory"},
      {"first comment past the directory", [](std::string& z, const Layout& at) { put16(z, at.central0 + 32, 200); },
       "Entries run past the central directory"},
      {"first comment into the second entry", [](std::string& z, const Layout& at) { put16(z, at.central0 + 32, 4); },
       "Wrong central directory signature"},
      {"first extra field into the second entry",
       [](std::string& z, const Layout& at) { put16(z, at.central0 + 30, 1); }, "Wrong central directory signature"},
      {"second entry's signature", [](std::string& z, const Layout& at) { z[at.central1 + 2] = 9; },
       "Wrong central directory signature"},
      {"directory a byte short",
       [](std::string& z, const Layout& at) { put32(z, at.end + 12, get32(z, at.end + 12) - 1); },
       "Invalid filename length in directory"},
      {"first local signature", [](std::string& z, const Layout& at) { z[at.local0 + 3] = 9; },
       "Wrong local header signature"},
      {"second local header offset past the end",
       [](std::string& z, const Layout& at) { put32(z, at.central1 + 42, static_cast<std::uint32_t>(z.size())); },
       "Local header past the end of the archive"},
      {"second entry points at the first member",
       [](std::string& z, const Layout& at) { put32(z, at.central1 + 42, 0); }, "Local header names another member"},
      {"first local name", [](std::string& z, const Layout& at) { z[at.local0 + 30] = 'G'; },
       "Local header names another member"},
      {"first local method", [](std::string& z, const Layout& at) { put16(z, at.local0 + 8, 0); },
       "Local header states another method"},
      {"second local CRC", [](std::string& z, const Layout& at) { z[at.local1 + 14] ^= 1; },
       "Local header states other sizes or CRC"},
      {"first entry's compressed size", [](std::string& z, const Layout& at) { z[at.central0 + 20] ^= 1; },
       "Local header states other sizes or CRC"},
      {"second local extra field over the directory",
       [](std::string& z, const Layout& at) { put16(z, at.local1 + 28, 40); },
       "Member data run into the central directory"},
  };
  return table;
}

// Lists the whole archive and gives the reader's verdict ("whole" when
// there is no flaw; "not opened" when zipOpen failed).
std::string verdict(const ByteSource& source, bool listToTheEnd = true) {
  // "not opened" is expected by no case, so a damage that stops zipOpen fails the test instead of
  // passing silently.
  ZipArchive* archive = nullptr;
  if (zipOpen(source, &archive, nullptr) != ZipStatus::Ok) return "not opened";
  const ZipEntry* entry = nullptr;
  // The loop stops on End or on a failure; both set the handle's ended flag, so the flaw is read
  // from a finished listing either way.
  if (listToTheEnd) {
    while (zipNextEntry(archive, &entry, nullptr) == ZipStatus::Ok) {
    }
  } else {
    // One call on the two-entry base leaves the listing unfinished.
    zipNextEntry(archive, &entry, nullptr);
  }
  // The flaw is a static text, so it is still valid after zipClose below.
  const char* flaw = zipListingFlaw(archive);
  zipClose(archive);
  return flaw != nullptr ? flaw : "whole";
}

// Parameterised by SourceKind, so each case runs on the archive held in memory and read from a
// file.
class ZipListingTest : public ZipTest, public testing::WithParamInterface<SourceKind> {};

}  // namespace

TEST_P(ZipListingTest, EachDamageNamesItsFlaw) {
  const std::string base = baseZip();
  const Layout at(base);
  for (const ListingDamage& d : listingDamages()) {
    SCOPED_TRACE(d.what);
    std::string zip = base;
    Layout layout = at;
    d.damage(zip, layout);
    // Gives the damaged bytes as the chosen kind of source; the assertion stops the run if that
    // source could not be set up.
    TestSource bytes(GetParam(), zip);
    ASSERT_TRUE(bytes.ok());
    EXPECT_EQ(verdict(bytes.source()), d.flaw != nullptr ? d.flaw : "whole");
  }
}

// Only a listing that reached its end can vouch for the archive.
TEST_P(ZipListingTest, AnUnfinishedListingIsNoProof) {
  TestSource bytes(GetParam(), baseZip());
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(verdict(bytes.source(), false), "Listing not finished");
  // A null handle gives the same answer as an unfinished listing, never null, so it cannot pass as
  // a whole archive.
  EXPECT_STREQ(zipListingFlaw(nullptr), "Listing not finished");
}

// Names each instantiation after its source kind, so a failure shows which path broke.
INSTANTIATE_TEST_SUITE_P(Sources, ZipListingTest, testing::ValuesIn(bothSourceKinds),
                         [](const auto& info) { return std::string(sourceKindName(info.param)); });
