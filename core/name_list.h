// Many short names kept in a few large blocks of bytes, each name followed
// by a NUL, with the place where each starts: a DAT of a hundred thousand
// games would otherwise cost a hundred thousand allocations and twice the
// memory. A list read in parts takes in the others' blocks as they are,
// without copying their bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class NameList {
 public:
  NameList() = default;
  NameList(std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) push_back(name);
  }

  /// Room for `count` more names of `bytes` bytes in all, so that the
  /// lists do not grow by copying.
  void reserve(std::size_t count, std::size_t bytes) {
    starts_.reserve(starts_.size() + count);
    if (blocks_.empty()) blocks_.emplace_back();
    std::string& block = blocks_.back();
    if (bytes <= blockLimit - block.size()) block.reserve(block.size() + bytes);
  }

  void push_back(std::string_view name) {
    if (name.size() >= blockLimit) throw std::length_error("NameList: name too long");
    if (blocks_.empty() || name.size() + 1 > blockLimit - blocks_.back().size()) newBlock();
    std::string& block = blocks_.back();
    starts_.push_back(blockBits(blocks_.size() - 1) | static_cast<std::uint32_t>(block.size()));
    block.append(name);
    block.push_back('\0');
  }

  /// Appends every name of `other`, in its order, taking over its blocks.
  void append(NameList&& other) {
    if (blocks_.size() + other.blocks_.size() > maxBlocks) {
      for (std::size_t i = 0; i < other.size(); ++i) push_back(other[i]);
    } else {
      std::uint32_t firstBlock = blockBits(blocks_.size());
      for (std::string& block : other.blocks_) blocks_.push_back(std::move(block));
      starts_.reserve(starts_.size() + other.starts_.size());
      for (std::uint32_t start : other.starts_) starts_.push_back(start + firstBlock);
    }
    other = NameList();
  }

  std::size_t size() const { return starts_.size(); }
  bool empty() const { return starts_.empty(); }

  /// Name `i`, NUL-terminated; valid until the list next changes.
  const char* c_str(std::size_t i) const {
    std::uint32_t start = starts_[i];
    return blocks_[start >> blockShift].data() + (start & offsetMask);
  }

  std::string_view operator[](std::size_t i) const {
    std::uint32_t start = starts_[i];
    const std::string& block = blocks_[start >> blockShift];
    bool nextInBlock = i + 1 < starts_.size() && (starts_[i + 1] >> blockShift) == (start >> blockShift);
    std::size_t end = nextInBlock ? (starts_[i + 1] & offsetMask) : block.size();
    std::size_t offset = start & offsetMask;
    return std::string_view(block.data() + offset, end - offset - 1);
  }

  std::string_view at(std::size_t i) const {
    if (i >= starts_.size()) throw std::out_of_range("NameList::at");
    return (*this)[i];
  }

  bool operator==(const NameList& other) const {
    if (size() != other.size()) return false;
    for (std::size_t i = 0; i < size(); ++i) {
      if ((*this)[i] != other[i]) return false;
    }
    return true;
  }
  bool operator!=(const NameList& other) const { return !(*this == other); }

 private:
  // A start holds its block in the top bits and the offset in the rest.
  static constexpr unsigned blockShift = 29;
  static constexpr std::size_t maxBlocks = std::size_t(1) << (32 - blockShift);
  static constexpr std::size_t blockLimit = std::size_t(1) << blockShift;
  static constexpr std::uint32_t offsetMask = (std::uint32_t(1) << blockShift) - 1;

  static std::uint32_t blockBits(std::size_t block) { return static_cast<std::uint32_t>(block) << blockShift; }

  void newBlock() {
    if (blocks_.size() >= maxBlocks) throw std::length_error("NameList: too many names");
    blocks_.emplace_back();
  }

  std::vector<std::uint32_t> starts_;
  std::vector<std::string> blocks_;
};
