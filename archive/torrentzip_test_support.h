// Shared by the TorrentZip tests: the reference archives of the shared
// folder (outside the repository; tests that need them are skipped without
// it), the one member of an archive as our ZIP reader reads it, and the
// writer's output as a string.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive/torrentzip_writer.h"
#include "archive/zip_reader.h"
#include "support/test_sources.h"

#define TORRENTZIP_REFERENCES NUVO_SOURCE_DIR "/../shared/torrentzip"

/// The reference archives, each written by the format's own tool for the
/// one member it holds.
const char* const torrentZipReferences[] = {
    "Pattern (USA).zip",
    "Noise (Europe).zip",
    "Large (World) (Unl).zip",
    "Caf\xC3\xA9 (France).zip",  // a UTF-8 member name
};

#define SKIP_WITHOUT_REFERENCES()                           \
  if (!std::filesystem::is_directory(TORRENTZIP_REFERENCES)) \
  GTEST_SKIP() << "TorrentZip references not found in ../shared/torrentzip"

inline std::string referencePath(const char* file) { return std::string(TORRENTZIP_REFERENCES "/") + file; }

inline const unsigned char* bytesOf(const std::string& text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

inline std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct OnlyMember {
  std::string name;
  std::string data;
};

/// The member of a one-member archive, read with our ZIP reader; a failure
/// is reported and gives an empty member.
inline OnlyMember readOnlyMember(const std::string& path) {
  OnlyMember member;
  TestSource bytes(SourceKind::Memory, fileBytes(path));
  ZipArchive* archive = nullptr;
  if (zipOpen(bytes.source(), &archive, nullptr) != ZipStatus::Ok) {
    ADD_FAILURE() << "cannot open " << path;
    return member;
  }
  const ZipEntry* entry = nullptr;
  if (zipNextEntry(archive, &entry, nullptr) == ZipStatus::Ok) {
    std::vector<unsigned char> data(entry->uncompressedSize + 1);
    EXPECT_EQ(zipReadEntry(entry, archive, data.data(), nullptr), ZipStatus::Ok) << path;
    member.name.assign(entry->name, entry->fileNameLength);
    member.data.assign(data.begin(), data.begin() + entry->uncompressedSize);
  }
  EXPECT_EQ(zipNextEntry(archive, &entry, nullptr), ZipStatus::End) << path << " holds more than one member";
  zipClose(archive);
  return member;
}

/// The writer's archive of one member.
inline std::string torrentZip(const std::string& name, const std::string& data) {
  std::vector<unsigned char> archive;
  EXPECT_EQ(writeTorrentZip(bytesOf(name), name.size(), bytesOf(data), data.size(), &archive), TorrentZipStatus::Ok);
  return std::string(archive.begin(), archive.end());
}
