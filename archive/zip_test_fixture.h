// Shared by the ZIP reader's tests: a fresh temporary folder per test, and
// helpers to write archives and read back what the reader made of them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/zip_reader.h"
#include "support/temp_folder.h"
#include "support/test_sources.h"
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

/// How many files this process has open (a reader opens none).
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
  ZipStatus status = ZipStatus::Ok;
};

class ZipTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder.ok()); }

  std::string pathOf(const std::string& name) const { return (dir / name).string(); }

  std::string write(const std::string& name, const std::string& bytes) const {
    std::ofstream(pathOf(name), std::ios::binary) << bytes;
    return pathOf(name);
  }

  /// Notes a problem the reader described, as the archive source would log
  /// it: its message on a line of `problems`.
  void note(const ZipProblem& problem) {
    if (problem.message != nullptr) problems += std::string(problem.message) + "\n";
  }

  /// Lists the archive, its bytes given as a source of `kind`, and reads
  /// every member into a buffer of its stated size, noting every problem.
  /// An empty vector when zipOpen fails.
  std::vector<ZipMemberRead> readAll(const std::string& zip, SourceKind kind) {
    std::vector<ZipMemberRead> members;
    TestSource bytes(kind, zip);
    EXPECT_TRUE(bytes.ok());
    ZipArchive* archive = nullptr;
    ZipProblem problem;
    zipOpen(bytes.source(), &archive, &problem);
    note(problem);
    if (archive == nullptr) return members;
    const ZipEntry* entry = nullptr;
    while (zipNextEntry(archive, &entry, &problem) == ZipStatus::Ok) {
      std::vector<unsigned char> buffer(entry->uncompressedSize + 1);
      ZipStatus status = zipReadEntry(entry, archive, buffer.data(), &problem);
      note(problem);
      members.push_back({entry->name, std::string(buffer.begin(), buffer.begin() + entry->uncompressedSize), status});
    }
    note(problem);
    zipClose(archive);
    return members;
  }

  TempFolder folder{"nuvo-zip-test-"};
  std::filesystem::path dir = folder.path();
  /// The messages of the problems noted, one a line ("" when none).
  std::string problems;
};
