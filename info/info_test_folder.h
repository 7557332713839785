// Test fixture: a fresh temporary folder that stands in for the info
// folder, so each test writes its own NuvoInfo.cfg, with the options, the
// configuration read and the built-in table the info tests use.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/run_options.h"
#include "core/run_state.h"
#include "core/text.h"
#include "info/info_file.h"
#include "romdb/builtin_table.h"
#include "support/temp_folder.h"

class InfoTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.ok());
    copyText(folders.info, sizeof folders.info, (folder_.path() + "/").c_str());
  }

  /// Writes NuvoInfo.cfg byte for byte (binary, so CR and NUL stay).
  void writeConfig(const std::string& content) {
    std::ofstream out(folder_ / "NuvoInfo.cfg", std::ios::binary);
    out << content;
  }

  /// Reads the file into `config` and returns what was printed.
  std::string read() {
    testing::internal::CaptureStdout();
    config = readInfoFile(folders.info, options.sectionTag);
    return testing::internal::GetCapturedStdout();
  }

  /// Writes the file, reads it and returns what was printed.
  std::string readConfig(const std::string& content) {
    writeConfig(content);
    return read();
  }

  TempFolder folder_{"nuvo_info_"};
  RunOptions options;
  RunFolders folders;
  InfoConfig config;
  BuiltInTable table;
};
