// Many short names kept in one block of bytes, each followed by a NUL, with
// the offset where each starts: a DAT of a hundred thousand games would
// otherwise cost a hundred thousand allocations and twice the memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class NameList {
 public:
  NameList() = default;
  NameList(std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) push_back(name);
  }

  /// Room for `count` names of `bytes` bytes in all, so that the block does
  /// not grow by copying.
  void reserve(std::size_t count, std::size_t bytes) {
    starts_.reserve(count);
    bytes_.reserve(bytes);
  }

  void push_back(std::string_view name) {
    starts_.push_back(static_cast<std::uint32_t>(bytes_.size()));
    bytes_.append(name);
    bytes_.push_back('\0');
  }

  /// Appends every name of `other`, in its order.
  void append(const NameList& other) {
    std::uint32_t base = static_cast<std::uint32_t>(bytes_.size());
    starts_.reserve(starts_.size() + other.starts_.size());
    for (std::uint32_t start : other.starts_) starts_.push_back(base + start);
    bytes_.append(other.bytes_);
  }

  std::size_t size() const { return starts_.size(); }
  bool empty() const { return starts_.empty(); }

  /// Name `i`, NUL-terminated; valid until the list next changes.
  const char* c_str(std::size_t i) const { return bytes_.data() + starts_[i]; }

  std::string_view operator[](std::size_t i) const {
    std::size_t end = i + 1 < starts_.size() ? starts_[i + 1] : bytes_.size();
    return std::string_view(bytes_.data() + starts_[i], end - starts_[i] - 1);
  }

  std::string_view at(std::size_t i) const {
    if (i >= starts_.size()) throw std::out_of_range("NameList::at");
    return (*this)[i];
  }

  bool operator==(const NameList& other) const {
    return starts_ == other.starts_ && bytes_ == other.bytes_;
  }
  bool operator!=(const NameList& other) const { return !(*this == other); }

 private:
  std::vector<std::uint32_t> starts_;
  std::string bytes_;
};
