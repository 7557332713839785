#include "scan/archive_reports.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "archive/zip_reader.h"
#include "core/run_state.h"
#include "core/text.h"
#include "support/temp_folder.h"

namespace {

// The start folder in a fresh folder, where the ZIP error log lands.
class ZipReportTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.ok());
    copyText(run.folders.start, sizeof run.folders.start, folder.path().c_str());
  }

  std::string write(const std::string& name, const std::string& bytes) const {
    std::ofstream(folder / name, std::ios::binary) << bytes;
    return folder / name;
  }

  /// The ZIP error log's whole text ("" when it was never written).
  std::string errorLog() const {
    std::ifstream in(folder / "Nuvo_ZIP.txt", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  /// Opens the archive as the walk and the ZIP source do and reports what
  /// the opening or the reader says; returns the console output.
  std::string openAndReport(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    ZipArchive* archive = nullptr;
    ZipProblem problem = zipOpeningProblem(ArchiveOpening::CannotOpen);
    testing::internal::CaptureStdout();
    if (in) {
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      ByteSource source = ByteSource::inMemory(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
      EXPECT_NE(zipOpen(source, &archive, &problem), ZipStatus::Ok);
    }
    reportZipProblem(run, path.c_str(), problem);
    zipClose(archive);
    return testing::internal::GetCapturedStdout();
  }

  TempFolder folder{"nuvo-zip-report-"};
  RunOptions options;
  RunState run{options};
};

TEST_F(ZipReportTest, QuietKeepsConsoleSilentButStillLogs) {
  options.quiet = true;
  std::string path = write("empty.zip", "");
  EXPECT_EQ(openAndReport(path), "");
  EXPECT_EQ(errorLog(), "Error in zipfile " + path + ": Empty file\n");
}

TEST_F(ZipReportTest, MissingFileIsFilesystemError) {
  std::string path = folder / "absent.zip";
  EXPECT_EQ(openAndReport(path), "Error in zipfile " + path + "\n" + zipHintFilesystem + "\n");
  EXPECT_EQ(errorLog(), "Error in zipfile " + path + ": Opening for reading\n");
}

// A problem without a message (memory ran out) is not reported at all.
TEST_F(ZipReportTest, ErrorLogKeepsGrowingAcrossErrors) {
  options.quiet = true;
  reportZipProblem(run, "one.zip", ZipProblem{"Empty file", ZipHint::Corrupt});
  reportZipProblem(run, "none.zip", ZipProblem{nullptr, ZipHint::Corrupt});
  reportZipProblem(run, "two.zip", ZipProblem{"Reading ECD", ZipHint::Corrupt});
  EXPECT_EQ(errorLog(), "Error in zipfile one.zip: Empty file\nError in zipfile two.zip: Reading ECD\n");
}

TEST(ZipHints, EachKindHasItsAdvice) {
  EXPECT_STREQ(zipHintText(ZipHint::Filesystem), "Your filesystem seems to be corrupt, please check it");
  EXPECT_STREQ(zipHintText(ZipHint::Corrupt), "The zipfile seems to be corrupt, please check it");
  EXPECT_STREQ(zipHintText(ZipHint::Format), "The format of this zipfile is not supported, please recompress it");
}

}  // namespace
