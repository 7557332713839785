/*
 * Loads a RAR file the walk found, along one of three paths. A later volume whose first volume
 * exists beside it is only recorded and skipped. An archive that does not need libarchive goes to
 * loadOwnRarArchive. Any other archive is opened through openRarReader together with its further
 * volumes and passed to loadThroughReader with rarVoice, whose callbacks word the messages,
 * error-log lines and statuses. FurtherVolumes holds the extra volume handles until closeOthers
 * runs or the function returns.
 */
#include "scan/rar_source.h"

#include <memory>
#include <string>
#include <vector>

#include "archive/libarchive_rar.h"
#include "archive/rar_routed.h"
#include "core/log.h"
#include "platform/platform.h"
#include "scan/archive_file.h"
#include "scan/archive_loader.h"
#include "scan/archive_reports.h"
#include "scan/archive_sources.h"

namespace {

// Any status not listed here is recorded as Damaged.
FileStatus statusOf(ArchiveStatus status) {
  switch (status) {
    case ArchiveStatus::Encrypted: return FileStatus::Encrypted;
    case ArchiveStatus::Unsupported: return FileStatus::Unsupported;
    case ArchiveStatus::TooLarge: return FileStatus::TooLarge;
    case ArchiveStatus::Unreadable: return FileStatus::Unreadable;
    default: return FileStatus::Damaged;
  }
}

// The RAR error log's lines: "WHAT ARCHIVE", as the own reader's problems
// have always been written.
void logProblem(Scanner& scanner, const std::string& what, const char* archiveName) {
  logRarError(scanner.run.folders, (what + " in").c_str(), archiveName);
}

void sayUnreadable(Scanner& scanner, const char* name, const ArchiveProblem& problem) {
  if (problem.status == ArchiveStatus::Encrypted) {
    logMessage("Error reading %s ... skipping\n", name);
  } else {
    logMessage("%s is not a RAR file\n", name);
  }
  if (!problem.text.empty()) logProblem(scanner, problem.text, name);
  // An unreadable archive is recorded as Encrypted, or as Damaged whatever its other status.
  scanner.record.status(problem.status == ArchiveStatus::Encrypted ? FileStatus::Encrypted : FileStatus::Damaged);
}

void sayListingFlaw(Scanner& scanner, const char* name, const ArchiveProblem& problem) {
  logProblem(scanner, problem.text.empty() ? "listing not complete" : problem.text, name);
}

void sayMemberProblem(Scanner& scanner, const char* name, const ArchiveMember& member, const ArchiveProblem& problem) {
  logMessage("Error reading %s ... skipping\n", name);
  // The member's name leads the error-log line; a fallback text is used when the reader gave none.
  logProblem(scanner, member.name + ": " + (problem.text.empty() ? "cannot be read" : problem.text), name);
  scanner.record.status(statusOf(problem.status));
}

const ArchiveVoice rarVoice = {Container::Rar, sayUnreadable, sayListingFlaw, sayMemberProblem};

// The further volumes of a set, opened through the walk's own calls, and
// closed together.
class FurtherVolumes {
 public:
  ~FurtherVolumes() { close(); }

  // Opens volume after volume until a name is missing.
  void open(const char* first, std::vector<ByteSource>* sources) {
    // Index 0 names the first volume, so counting starts at 1. The loop stops at the first name
    // rarVolumeName cannot form or the first volume that fails to open, and the set is then the
    // volumes found so far.
    for (std::size_t i = 1;; ++i) {
      std::string name = rarVolumeName(first, i);
      if (name.empty()) return;
      auto file = std::make_unique<OpenedFile>();
      std::string reason;
      if (openListedFile(name.c_str(), file.get(), &reason) != OpenResult::Opened) return;
      sources->push_back(ByteSource::ofFile(streamOfOpenedFile(file.get()), file->identity.size));
      // Kept here until close, so each handle behind a pushed source stays open while the reader
      // uses it.
      files_.push_back(std::move(file));
    }
  }

  void close() {
    for (auto& file : files_) closeOpenedFile(file.get());
    files_.clear();
  }

 private:
  std::vector<std::unique_ptr<OpenedFile>> files_;
};

bool exists(const std::string& name) {
  FileFacts facts;
  std::string reason;
  return fileFacts(name.c_str(), &facts, &reason);
}

// A later volume whose set begins with a first volume beside it: that one
// reads the set.
bool readWithItsFirst(const char* name, const ByteSource& bytes, std::string* first) {
  if (!isLaterRarVolume(bytes)) return false;
  *first = rarVolumeName(name, 0);
  // The first volume's name must differ from this file's own and must exist; otherwise the file
  // would be skipped with nothing left to read it.
  return !first->empty() && *first != name && exists(*first);
}

}  // namespace

void loadRarFile(Scanner& scanner, const FoundFile& found) {
  const char* name = found.name;
  ArchiveFile file(scanner, found);
  if (!file.ready()) return;
  std::string first;
  if (readWithItsFirst(name, file.source(), &first)) {
    scanner.record.row().action = "none: a later volume, read with " + first;
    return;
  }
  if (!rarNeedsLibarchive(file.source())) {
    loadOwnRarArchive(scanner, name, file);
    return;
  }
  std::vector<ByteSource> volumes{file.source()};
  FurtherVolumes further;
  if (isRarVolume(file.source())) further.open(name, &volumes);
  std::unique_ptr<ArchiveReader> reader = openRarReader(volumes);
  ReaderArchive archive;
  archive.name = name;
  archive.file = &file;
  archive.reader = reader.get();
  archive.voice = &rarVoice;
  // Lets the loader close the further volumes early; the destructor closes whatever remains.
  archive.closeOthers = [&further] { further.close(); };
  if (volumes.size() > 1) archive.keptWhole = "one volume of a set";
  loadThroughReader(scanner, archive);
}
