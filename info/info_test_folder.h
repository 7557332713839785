// Test fixture: a fresh temporary folder that stands in for infoFileDir, so
// each test writes its own NuvoInfo.cfg. Resets every piece of state the
// info tests touch.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/run_options.h"
#include "core/run_state.h"
#include "core/text.h"
#include "info/info_file.h"
#include "romdb/known_roms.h"
#include "support/temp_folder.h"

class InfoTest : public testing::Test {
 protected:
  void SetUp() override {
    runOptions = RunOptions{};
    infoLoaded = false;
    for (InfoPattern& record : infoPatterns) record = InfoPattern{};
    imageExtension[0] = '\0';
    initKnownRomArrays();
    ASSERT_TRUE(folder_.ok());
    copyText(infoFileDir, sizeof infoFileDir, (folder_.path() + "/").c_str());
  }

  void TearDown() override { infoLoaded = false; }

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

  TempFolder folder_{"nuvo_info_"};
};
