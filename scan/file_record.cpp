/*
 * Keeps one row in hand, reached through current_, and folds it into the counts, and into rows_
 * when rows are kept, once the next row begins or finish() runs. serial_ grows each time a row is
 * taken in hand, so a ticket can tell whether its row is still the one in hand. revisit(), lend()
 * and complete() change rows already counted by taking back the status they were counted with and
 * adding the new one. fileRow_ holds an archive's own row, whose path and container its member
 * rows copy.
 */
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
    case FileStatus::HashMismatch: return "hash mismatch";
  }
  // A value outside the enumerators reads as "looked at".
  return "looked at";
}

void FileRecord::file(const std::string& path, const char* container) {
  finish();
  // Only files of the walk add to the file count; members never do.
  if (!newRowsIgnored_) ++counts_.files;
  row_ = FileRow();
  row_.path = path;
  row_.container = container;
  fileRow_ = row_;
  inHand_ = true;
  ++serial_;
  // Taken after serial_ grows, so it names this row; its index is the place the row will take in
  // rows_.
  fileTicket_ = ticket();
}

void FileRecord::member(const std::string& name, std::uint64_t size) {
  // The file's own row stands first, as an archive's.
  if (inHand_ && row_.member.empty() && row_.status == FileStatus::Looked) row_.status = FileStatus::Archive;
  // Copied before finish() moves row_ away, since the moved-from row no longer holds the path and
  // container that every member row needs.
  if (inHand_ && row_.member.empty()) fileRow_ = row_;
  finish();
  row_ = FileRow();
  row_.path = fileRow_.path;
  row_.container = fileRow_.container;
  row_.member = name;
  this->size(size);
  inHand_ = true;
  ++serial_;
}

void FileRecord::moved(const std::string& path, bool duplicate) {
  current_->action = path;
  if (duplicate) current_->status = FileStatus::Duplicate;
  ++counts_.moved;
}

void FileRecord::count(FileStatus status, int by) {
  // by is -1 when a status is taken back: a counter at 3 becomes 2 through the signed sum.
  auto add = [by](std::uint64_t& counter) { counter = static_cast<std::uint64_t>(static_cast<std::int64_t>(counter) + by); };
  switch (status) {
    case FileStatus::Known: add(counts_.identified); break;
    case FileStatus::Duplicate:
      add(counts_.identified);
      add(counts_.duplicates);
      break;
    case FileStatus::Unknown:
    case FileStatus::HashMismatch: add(counts_.unknown); break;
    case FileStatus::Damaged:
    case FileStatus::Unsupported:
    case FileStatus::Encrypted:
    case FileStatus::Unreadable: add(counts_.failed); break;
    // Looked, NotAnImage, WrongSize, TooLarge, SkippedByExtension and Archive add to no counter.
    default: break;
  }
}

void FileRecord::finish() {
  // The revisited row was counted when first finished, so a change from Unknown to Known moves one
  // from unknown to identified.
  if (revisiting_) {
    revisiting_ = false;
    count(revisitedStatus_, -1);
    count(current_->status, 1);
    current_ = &row_;
    return;
  }
  if (!inHand_) return;
  inHand_ = false;
  // After keepOnlyEarlierRows() new rows change neither the counts nor rows_.
  if (newRowsIgnored_) return;
  count(row_.status, 1);
  if (keepRows_) rows_.push_back(std::move(row_));
}

void FileRecord::revisit(std::size_t mark) {
  // The row in hand is folded in first, so a mark taken for it is already a valid index.
  finish();
  ++serial_;
  revisitMark_ = mark;
  // Without the rows a fresh row takes the place of the one revisited: the
  // counts come out the same.
  FileRow* row = keepRows_ && mark < rows_.size() ? &rows_[mark] : &row_;
  if (row == &row_) {
    row_ = FileRow();
    inHand_ = true;
    return;
  }
  current_ = row;
  revisitedStatus_ = row->status;
  revisiting_ = true;
}

RowTicket FileRecord::ticket() const {
  RowTicket ticket;
  ticket.serial = serial_;
  // The revisited row's own place, else the place the row in hand takes when pushed.
  ticket.index = revisiting_ ? revisitMark_ : rows_.size();
  ticket.status = current_->status;
  return ticket;
}

void FileRecord::complete(const RowTicket& ticket, const RowOutcome& outcome) {
  // Still in hand only if no row was taken since the ticket (the same serial).
  bool inHand = ticket.serial == serial_ && (inHand_ || revisiting_);
  // A finished row is reachable only when rows are kept; otherwise only the counts change.
  FileRow* row = inHand ? current_ : (keepRows_ && ticket.index < rows_.size() ? &rows_[ticket.index] : nullptr);
  if (outcome.moved) ++counts_.moved;
  if (row != nullptr && !outcome.action.empty()) row->action = outcome.action;
  if (!outcome.duplicate) return;
  if (inHand) {
    // Counted when the row is done with.
    current_->status = FileStatus::Duplicate;
    return;
  }
  // Counted already: its old status is taken back.
  count(row != nullptr ? row->status : ticket.status, -1);
  count(FileStatus::Duplicate, 1);
  if (row != nullptr) row->status = FileStatus::Duplicate;
}

void FileRecord::lend(const RowTicket& ticket) {
  // Still in hand: written as any row in hand, counted when done with.
  if (ticket.serial == serial_ && (inHand_ || revisiting_)) return;
  lending_ = true;
  lenderCurrent_ = current_;
  // Without kept rows, a scratch row carries the ticket's status, so that giveBack() adjusts the
  // same counters.
  FileRow* row = keepRows_ && ticket.index < rows_.size() ? &rows_[ticket.index] : nullptr;
  if (row == nullptr) {
    scratch_ = FileRow();
    scratch_.status = ticket.status;
    row = &scratch_;
  }
  lentStatus_ = row->status;
  current_ = row;
}

void FileRecord::giveBack() {
  // Without a matching lend() nothing changes.
  if (!lending_) return;
  lending_ = false;
  count(lentStatus_, -1);
  count(current_->status, 1);
  // The row in hand before the loan becomes current again.
  current_ = lenderCurrent_;
}
