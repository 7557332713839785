#include "scan/file_record.h"

#include <utility>

const char* statusWord(FileStatus status) {
  switch (status) {
    case FileStatus::Looked: return "looked at";
    case FileStatus::Known: return "known";
    case FileStatus::Duplicate: return "duplicate";
    case FileStatus::Unknown: return "unknown";
    case FileStatus::NotAnImage: return "not an image";
    case FileStatus::WrongSize: return "no image size";
    case FileStatus::Damaged: return "damaged";
    case FileStatus::Unsupported: return "unsupported";
    case FileStatus::Encrypted: return "encrypted";
    case FileStatus::TooLarge: return "too large";
    case FileStatus::SkippedByExtension: return "skipped by extension";
    case FileStatus::Unreadable: return "unreadable";
    case FileStatus::Archive: return "archive";
  }
  return "looked at";
}

void FileRecord::file(const std::string& path, const char* container) {
  finish();
  ++counts_.files;
  row_ = FileRow();
  row_.path = path;
  row_.container = container;
  fileRow_ = row_;
  inHand_ = true;
}

void FileRecord::member(const std::string& name, std::uint64_t size) {
  // The file's own row stands first, as an archive's.
  if (inHand_ && row_.member.empty() && row_.status == FileStatus::Looked) row_.status = FileStatus::Archive;
  if (inHand_ && row_.member.empty()) fileRow_ = row_;
  finish();
  row_ = FileRow();
  row_.path = fileRow_.path;
  row_.container = fileRow_.container;
  row_.member = name;
  this->size(size);
  inHand_ = true;
}

void FileRecord::moved(const std::string& path, bool duplicate) {
  row_.action = path;
  if (duplicate) row_.status = FileStatus::Duplicate;
  ++counts_.moved;
}

void FileRecord::count(const FileRow& row) {
  switch (row.status) {
    case FileStatus::Known: ++counts_.identified; break;
    case FileStatus::Duplicate:
      ++counts_.identified;
      ++counts_.duplicates;
      break;
    case FileStatus::Unknown: ++counts_.unknown; break;
    case FileStatus::Damaged:
    case FileStatus::Unsupported:
    case FileStatus::Encrypted:
    case FileStatus::Unreadable: ++counts_.failed; break;
    default: break;
  }
}

void FileRecord::finish() {
  if (!inHand_) return;
  inHand_ = false;
  count(row_);
  if (keepRows_) rows_.push_back(std::move(row_));
}
