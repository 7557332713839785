// An archive's bytes as either kind of ByteSource, for the readers' tests:
// held in memory, or in an open file. A reader must read both alike, so
// the tables of damaged archives run through both.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/byte_source.h"

enum class SourceKind { Memory, File };

constexpr SourceKind bothSourceKinds[] = {SourceKind::Memory, SourceKind::File};

inline const char* sourceKindName(SourceKind kind) { return kind == SourceKind::Memory ? "Memory" : "File"; }

/// How GoogleTest names a kind in a failed parameterized test.
inline void PrintTo(SourceKind kind, std::ostream* out) { *out << sourceKindName(kind); }

/// A copy of some bytes as a source of one kind, alive (or open) as long as
/// the object: in memory a block of exactly their length, so that the
/// sanitizers catch a read past it; as a file an anonymous temporary file
/// (tmpfile), which no reader could open by name. ok() is false when the
/// file could not be made.
class TestSource {
 public:
  TestSource(SourceKind kind, const unsigned char* data, std::size_t size) {
    if (kind == SourceKind::Memory) {
      block_.reset(new unsigned char[size > 0 ? size : 1]);
      std::copy(data, data + size, block_.get());
      source_ = ByteSource::inMemory(block_.get(), size);
      return;
    }
    file_ = std::tmpfile();
    ok_ = file_ != nullptr && std::fwrite(data, 1, size, file_) == size && std::fflush(file_) == 0;
    source_ = ByteSource::ofFile(file_, size);
  }
  TestSource(SourceKind kind, const std::string& bytes)
      : TestSource(kind, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) {}
  TestSource(SourceKind kind, const std::vector<std::uint8_t>& bytes) : TestSource(kind, bytes.data(), bytes.size()) {}

  ~TestSource() {
    if (file_ != nullptr) std::fclose(file_);
  }
  TestSource(const TestSource&) = delete;
  TestSource& operator=(const TestSource&) = delete;

  bool ok() const { return ok_; }
  const ByteSource& source() const { return source_; }

 private:
  std::unique_ptr<unsigned char[]> block_;
  FILE* file_ = nullptr;
  bool ok_ = true;
  ByteSource source_ = ByteSource::inMemory(nullptr, 0);
};
