// Shared by the ZIP reader's tests: a fresh temporary startDir per test (so
// the ZIP error log lands there), default options, and helpers to write
// archives and read back what the reader made of them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "archive/zip_reader.h"
#include "core/run_options.h"
#include "core/run_state.h"
#include "core/text.h"
#include "support/temp_folder.h"
#include "support/zip_samples.h"
#include "support/zip_writer.h"

inline void put16(std::string& bytes, std::size_t at, unsigned value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

inline void put32(std::string& bytes, std::size_t at, std::uint32_t value) {
  put16(bytes, at, value & 0xFFFF);
  put16(bytes, at + 2, value >> 16);
}

inline unsigned get16(const std::string& bytes, std::size_t at) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
  return p[0] | (p[1] << 8);
}

inline std::uint32_t get32(const std::string& bytes, std::size_t at) {
  return get16(bytes, at) | (static_cast<std::uint32_t>(get16(bytes, at + 2)) << 16);
}

/// How many files this process has open (a reader must close what it opens).
inline std::size_t openFileCount() {
  auto fds = std::filesystem::directory_iterator("/proc/self/fd");
  return static_cast<std::size_t>(std::distance(fds, std::filesystem::directory_iterator()));
}

// Where the headers of a two-member archive without comments lie.
struct Layout {
  explicit Layout(const std::string& zip) {
    end = zip.size() - 22;
    central0 = get32(zip, end + 16);
    central1 = central0 + 46 + get16(zip, central0 + 28);
    local1 = get32(zip, central1 + 42);
  }
  std::size_t end, central0, central1, local1;
  std::size_t local0 = 0;
};

struct ZipMemberRead {
  std::string name;
  std::string data;
  int result = 0;
};

class ZipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.ok());
    copyText(startDir, sizeof startDir, dir.string().c_str());
    runOptions = RunOptions{};
  }
  void TearDown() override { runOptions = RunOptions{}; }

  std::string pathOf(const std::string& name) const { return (dir / name).string(); }

  std::string write(const std::string& name, const std::string& bytes) const {
    std::ofstream(pathOf(name), std::ios::binary) << bytes;
    return pathOf(name);
  }

  static std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  /// The ZIP error log's whole text ("" when it was never written).
  std::string errorLog() const { return readFile(pathOf("Nuvo_ZIP.txt")); }

  /// Lists the archive and reads every member into a buffer of its stated
  /// size. An empty vector when zipOpen fails.
  static std::vector<ZipMemberRead> readAll(const std::string& path) {
    std::vector<ZipMemberRead> members;
    ZipArchive* archive = zipOpen(path.c_str());
    if (archive == nullptr) return members;
    while (const ZipEntry* entry = zipNextEntry(archive)) {
      std::vector<unsigned char> buffer(entry->uncompressedSize + 1);
      int result = zipReadEntry(entry, archive, buffer.data());
      members.push_back({entry->name,
                         std::string(buffer.begin(), buffer.begin() + entry->uncompressedSize),
                         result});
    }
    zipClose(archive);
    return members;
  }

  TempFolder folder{"nuvo-zip-test-"};
  std::filesystem::path dir = folder.path();
};
