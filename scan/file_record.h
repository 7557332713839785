// What a walking run made of each file it looked at and of each member of an
// archive: the rows of the per-file report (7800Report.csv, with "report"),
// and the counts of the progress line and the closing summary a person at
// a terminal sees. The walk, the sources, identification and the steps
// each fill in what they know of the row in hand.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class FileStatus {
  Looked,              ///< nothing more was learnt
  Known,               ///< an image of the table
  Duplicate,           ///< an image of the table found before in this run
  Unknown,             ///< an image the table does not know
  NotAnImage,          ///< read, and no image
  WrongSize,           ///< a size no image has
  Damaged,             ///< a container whose bytes contradict themselves
  Unsupported,         ///< a container or method the program cannot read
  Encrypted,           ///< a container or member that needs a password
  TooLarge,            ///< larger than any image, passed over unread
  SkippedByExtension,  ///< not a name the run looks at
  Unreadable,          ///< could not be opened or read
  Archive,             ///< a container whose members have rows of their own
  HashMismatch,        ///< the CRC-32 and size of an entry, not its other hashes
};

/// The report's word for a status ("known", "skipped by extension" ...).
const char* statusWord(FileStatus status);

struct FileRow {
  std::string path;       ///< relative to the start folder
  std::string member;     ///< empty for the file itself
  std::string container;  ///< "plain", "gzip", "zip", "rar", "7z"
  bool hasSize = false;
  std::uint64_t size = 0;
  bool hasDataCrc = false;
  std::uint32_t dataCrc = 0;   ///< of the image data behind a header, or the whole image
  bool hasWholeCrc = false;
  std::uint32_t wholeCrc = 0;  ///< of the whole image, header included
  FileStatus status = FileStatus::Looked;
  std::string entry;   ///< the name in the table in use
  std::string action;  ///< what the run did: the new path, or why nothing
  std::string headerFindings;
  std::string sha1;  ///< lower-case hex, where the table's hashes had it computed
  std::string md5;  ///< the header audit's findings, "; " between them
};

/// A row to be completed later, by work that finishes after the walk has
/// gone on (an archive written beside it): taken while the row is in hand.
struct RowTicket {
  std::uint64_t serial = 0;  ///< which row was in hand
  std::size_t index = 0;     ///< its place among the kept rows
  FileStatus status = FileStatus::Looked;  ///< its status when taken
};

/// What the late work made of the row: the action, and a move (as moved()).
struct RowOutcome {
  std::string action;
  /// Where the file that moved stands now (a parked file: its parked name).
  std::string placedAt;
  bool moved = false;
  bool duplicate = false;
};

/// The summary's counts.
struct FileCounts {
  std::uint64_t files = 0;       ///< files the walk looked at
  std::uint64_t identified = 0;  ///< images of the table
  std::uint64_t unknown = 0;
  std::uint64_t failed = 0;      ///< damaged, unsupported, encrypted, unreadable
  std::uint64_t moved = 0;       ///< moved or renamed
  std::uint64_t duplicates = 0;
};

class FileRecord {
 public:
  /// Rows are kept only for a report; the counts always.
  explicit FileRecord(bool keepRows) : keepRows_(keepRows) {}

  /// A new row for a file of the walk.
  void file(const std::string& path, const char* container);
  /// A new row for a member of the file in hand (the file's row becomes an
  /// archive's).
  void member(const std::string& name, std::uint64_t size);

  /// The row in hand, for the parts of the run that fill it in.
  FileRow& row() { return *current_; }
  void status(FileStatus status) { current_->status = status; }
  void size(std::uint64_t size) {
    current_->hasSize = true;
    current_->size = size;
  }

  /// Where the row in hand stands, to come back to it with revisit() once
  /// later rows were begun (a member identified after its archive's
  /// listing).
  std::size_t mark() const { return rows_.size(); }
  /// Makes an earlier row the row in hand again, until the next row.
  void revisit(std::size_t mark);
  /// The new place a file was given, counted as a move.
  void moved(const std::string& path, bool duplicate);

  /// The row in hand, to complete() later.
  RowTicket ticket() const;
  /// The row of the file whose members are in hand (an archive's own row),
  /// to complete() later with what became of the archive.
  RowTicket fileTicket() const { return fileTicket_; }
  /// Fills in a row taken earlier, in hand or done with, keeping the counts
  /// what they would have been had it been filled in at once.
  void complete(const RowTicket& ticket, const RowOutcome& outcome);

  /// Makes a row taken earlier the row in hand for a while (an image whose
  /// identification finished after the walk went on), the row in hand
  /// staying as it is; giveBack() ends the loan, keeping the counts what
  /// they would have been had the row been filled in at once.
  void lend(const RowTicket& ticket);
  void giveBack();

  /// Takes in the row in hand (called by the next row and at the end).
  void finish();
  /// From now on new rows are neither kept nor counted: a second walk only
  /// finishes files the first one recorded, whose rows are completed.
  void keepOnlyEarlierRows() {
    finish();
    newRowsIgnored_ = true;
  }

  /// True when the rows are kept for a report: only then is what only the
  /// report shows worked out (a second CRC, say).
  bool keepsRows() const { return keepRows_; }

  const FileCounts& counts() const { return counts_; }
  const std::vector<FileRow>& rows() const { return rows_; }

 private:
  void count(FileStatus status, int by);

  bool keepRows_;
  bool newRowsIgnored_ = false;
  bool inHand_ = false;
  FileRow row_;
  FileRow* current_ = &row_;
  // The status the revisited row had, counted already: taken back when the
  // row is done with again.
  FileStatus revisitedStatus_ = FileStatus::Looked;
  bool revisiting_ = false;
  std::size_t revisitMark_ = 0;
  std::uint64_t serial_ = 0;  // counts the rows taken in hand
  // A row lent back (lend()): the row in hand meanwhile, the status the
  // lent row was counted with, and where it is (the scratch row when rows
  // are not kept).
  bool lending_ = false;
  FileRow* lenderCurrent_ = nullptr;
  FileStatus lentStatus_ = FileStatus::Looked;
  FileRow scratch_;
  FileRow fileRow_;  // the file whose members come
  RowTicket fileTicket_;
  FileCounts counts_;
  std::vector<FileRow> rows_;
};
