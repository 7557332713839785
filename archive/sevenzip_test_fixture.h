// Shared by the 7z reader's tests: small members made by code, archives
// made from them by the outside 7z writers (7-Zip's 7zz, p7zip's 7za,
// libarchive's bsdtar) at test time, and reading back everything the reader
// makes of an archive. No archive is kept in the repository.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "archive/libarchive_7z.h"
#include "archive/libarchive_rar.h"

namespace sevenztest {

namespace fs = std::filesystem;

/// A file of the members folder: its path below the folder ("sub/x.a78"),
/// and its bytes.
struct SourceFile {
  std::string path;
  std::string bytes;
};

/// What the reader made of one wanted member.
struct MemberRead {
  std::size_t index = 0;
  std::string name;
  ArchiveStatus status = ArchiveStatus::Ok;
  std::string data;  // the bytes, on Ok
  std::string text;  // the problem's text (an unsupported method's name)
};

/// Everything the reader makes of an archive: its problem and whether its
/// listing is whole, the listing, and every member but folders read in one
/// pass with `maxSize`.
struct ArchiveRead {
  ArchiveProblem problem;
  bool complete = false;
  std::vector<ArchiveMember> members;
  std::vector<MemberRead> extracted;
  int takesOutOfOrder = 0;  // take calls for a member not wanted or twice
  int nullWithOk = 0;       // Ok takes without bytes, or failed ones with bytes
};

namespace detail {

inline std::uint64_t le64(const std::string& b, std::size_t at) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

inline void putLe(std::string* b, std::size_t at, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) (*b)[at + i] = static_cast<char>(v >> (8 * i));
}

inline std::uint32_t crcOf(const char* p, std::size_t n) {
  return static_cast<std::uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(p), static_cast<uInt>(n)));
}

class TakeAll : public ArchiveMemberSink {
 public:
  explicit TakeAll(ArchiveRead* read) : read_(read) {}
  bool wants(std::size_t, const ArchiveMember&) override { return true; }
  void take(std::size_t index, const ArchiveMember& member, const unsigned char* data,
            const ArchiveProblem& problem) override {
    for (const MemberRead& earlier : read_->extracted) read_->takesOutOfOrder += earlier.index >= index;
    read_->nullWithOk += problem.ok() != (data != nullptr);
    MemberRead m;
    m.index = index;
    m.name = member.name;
    m.status = problem.status;
    m.text = problem.text;
    if (data != nullptr) m.data.assign(reinterpret_cast<const char*>(data), member.size);
    read_->extracted.push_back(m);
  }

 private:
  ArchiveRead* read_;
};

}  // namespace detail

/// True when the tool can be run (found on PATH).
inline bool haveTool(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

/// An image-like member: `size` bytes of an A78 header, pseudo-random
/// bytes from `seed` and a patterned run, so that every method has both to
/// work on.
inline std::string imageBytes(std::size_t size, std::uint32_t seed) {
  std::string bytes(size, '\0');
  std::uint32_t x = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    bytes[i] = static_cast<char>(i % 1024 < 600 ? x >> 24 : (i * 7) & 0x3F);
  }
  if (size >= 10) bytes.replace(1, 9, "ATARI7800");
  return bytes;
}

/// The members most tests use: two images, a text file, an empty image and
/// an image in a sub-folder (which the folder entry "sub" comes with).
inline std::vector<SourceFile> standardFiles() {
  std::string text;
  for (unsigned i = 0; text.size() < 900; ++i) text += "line " + std::to_string(i * 7919 % 1000) + "\n";
  return {{"game.a78", imageBytes(1300, 1)},
          {"notes.txt", text},
          {"empty.a78", ""},
          {"second.a78", imageBytes(700, 2)},
          {"sub/inner.a78", imageBytes(500, 3)}};
}

/// Smaller members for the damage tests, so that damaging their archives at
/// every byte stays quick: an image, a text, an empty image and an image in
/// a sub-folder.
inline std::vector<SourceFile> smallFiles() {
  return {{"game.a78", imageBytes(600, 4)}, {"notes.txt", "a few words\nand a few more\n"},
          {"empty.a78", ""}, {"sub/inner.a78", imageBytes(200, 5)}};
}

/// Writes the files into `folder`/data and runs `command` there (a shell
/// command that writes ../out.7z); the archive's bytes, or "" when the
/// command failed.
inline std::string makeArchive(const std::string& folder, const std::vector<SourceFile>& files,
                               const std::string& command) {
  fs::path data = fs::path(folder) / "data";
  fs::remove_all(data);
  fs::remove(fs::path(folder) / "out.7z");
  fs::create_directories(data);
  for (const SourceFile& f : files) {
    fs::create_directories((data / f.path).parent_path());
    std::ofstream(data / f.path, std::ios::binary) << f.bytes;
  }
  std::string shell = "cd '" + data.string() + "' && " + command + " >/dev/null 2>&1";
  if (std::system(shell.c_str()) != 0) return "";
  std::ifstream in(fs::path(folder) / "out.7z", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// Reads the archive from memory, or (fromFile) from a FILE* over the bytes,
/// wanting every member.
inline ArchiveRead readArchive(const std::string& bytes, std::uint64_t maxSize = 1u << 24, bool fromFile = false) {
  setArchiveNameLocale();
  ArchiveRead read;
  FILE* file = nullptr;
  ByteSource source = ByteSource::inMemory(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  // (fmemopen refuses an empty block: nothing is read from memory alike.)
  if (fromFile && !bytes.empty()) {
    file = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    source = ByteSource::ofFile(file, bytes.size());
  }
  std::unique_ptr<ArchiveReader> reader = openLibarchive7z(source);
  read.problem = reader->problem();
  read.complete = reader->complete();
  read.members = reader->members();
  detail::TakeAll sink(&read);
  reader->readMembers(maxSize, sink);
  reader.reset();
  if (file != nullptr) std::fclose(file);
  return read;
}

/// The file whose path below the members folder is `name`, or null.
inline const SourceFile* fileNamed(const std::vector<SourceFile>& files, const std::string& name) {
  for (const SourceFile& f : files) {
    if (f.path == name) return &f;
  }
  return nullptr;
}

/// Writes the start header's next-header CRC and its own CRC again, after
/// the header (at the end of a -mhc=off archive) was changed; nextSize is
/// the header's new size.
inline void fixStartHeader(std::string* archive, std::uint64_t nextSize) {
  detail::putLe(archive, 20, nextSize, 8);
  std::size_t start = 32 + static_cast<std::size_t>(detail::le64(*archive, 12));
  detail::putLe(archive, 28, detail::crcOf(archive->data() + start, static_cast<std::size_t>(nextSize)), 4);
  detail::putLe(archive, 8, detail::crcOf(archive->data() + 12, 20), 4);
}

/// Where the plain header of a -mhc=off archive begins.
inline std::size_t plainHeaderStart(const std::string& archive) {
  return 32 + static_cast<std::size_t>(detail::le64(archive, 12));
}

}  // namespace sevenztest
