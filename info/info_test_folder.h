// Test fixture: a fresh temporary folder that stands in for infoFileDir, so
// each test writes its own NuvoInfo.cfg. Resets every piece of state the
// info tests touch.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/options.h"
#include "app/run_state.h"
#include "app/text.h"
#include "info/info_file.h"
#include "romdb/known_roms.h"

class InfoTest : public testing::Test {
 protected:
  void SetUp() override {
    runOptions = RunOptions{};
    infoLoaded = false;
    for (InfoPattern& record : infoPatterns) record = InfoPattern{};
    imageExtension[0] = '\0';
    initKnownRomArrays();
    std::string pattern = (std::filesystem::temp_directory_path() / "nuvo_info_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    copyText(infoFileDir, sizeof infoFileDir, (folder_.string() + "/").c_str());
  }

  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    infoLoaded = false;
  }

  /// Writes NuvoInfo.cfg byte for byte (binary, so CR and NUL stay).
  void writeConfig(const std::string& content) {
    std::ofstream out(folder_ / "NuvoInfo.cfg", std::ios::binary);
    out << content;
  }

  /// Writes the file, reads it and returns what was printed.
  std::string readConfig(const std::string& content) {
    writeConfig(content);
    testing::internal::CaptureStdout();
    readInfoFile();
    return testing::internal::GetCapturedStdout();
  }

  std::filesystem::path folder_;
};
