#include "scan/sevenzip_source.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "archive/libarchive_7z.h"
#include "core/file_names.h"
#include "core/log.h"
#include "scan/archive_file.h"
#include "scan/archive_members.h"
#include "scan/archive_reports.h"
#include "scan/identify.h"

namespace {

FileStatus statusOf(ArchiveStatus status) {
  switch (status) {
    case ArchiveStatus::Encrypted: return FileStatus::Encrypted;
    case ArchiveStatus::Unsupported:
    case ArchiveStatus::NoMemory: return FileStatus::Unsupported;
    case ArchiveStatus::TooLarge: return FileStatus::TooLarge;
    default: return FileStatus::Damaged;
  }
}

// The messages of a problem, as the ZIP source gives its own: an encrypted
// archive or an unsupported method in words of their own, the others as
// damage; every problem also goes to the 7z error log.
void reportProblem(Scanner& scanner, const char* name, const ArchiveProblem& problem) {
  scanner.record.status(statusOf(problem.status));
  if (problem.status == ArchiveStatus::Encrypted) {
    logMessage("%s is encrypted ... skipping\n", name);
  } else if (problem.status == ArchiveStatus::Unsupported) {
    logMessage("%s uses %s, which cannot be read ... skipping\n", name, problem.text.c_str());
  } else if (problem.status == ArchiveStatus::TooLarge) {
    logMessage("Unrecognized image size in %s\n", name);
    return;
  } else if (!scanner.options().quiet) {
    logMessage("Error in 7z file %s\n%s\n", name, sevenZipHintText(problem.status));
  }
  log7zError(scanner.run.folders, name, problem);
}

// One archive on its way through the source: a rename run takes the first
// image, whatever becomes of it, as the ZIP source does.
class SevenZipPass : public ArchiveMemberSink {
 public:
  SevenZipPass(Scanner& scanner, const char* name, const FileIdentity& identity)
      : scanner_(scanner), name_(name), identity_(identity) {}

  bool wants(std::size_t index, const ArchiveMember&) override {
    if (!images[index] || (firstOnly && asked_)) return false;
    asked_ = true;
    return true;
  }

  void take(std::size_t index, const ArchiveMember& member, const unsigned char* data,
            const ArchiveProblem& problem) override {
    scanner_.record.revisit(marks[index]);
    if (!problem.ok()) {
      reportProblem(scanner_, name_, problem);
      return;
    }
    if (!scanner_.buffer.reserve(static_cast<std::size_t>(member.size))) return;
    std::memcpy(scanner_.buffer.data(), data, static_cast<std::size_t>(member.size));
    taken = true;
    takenIndex = index;
    takenSize = member.size;
    takenName = member.name;
    if (firstOnly) return;
    identifyArchiveMember(scanner_, static_cast<std::uint32_t>(takenSize), name_, Container::SevenZip,
                          member.name.c_str(), identity_);
  }

  std::vector<std::size_t> marks;  // each member's row of the report
  std::vector<bool> images;
  bool firstOnly = false;  // rename runs: the first image, identified after
  bool taken = false;      // and is in the image buffer
  std::size_t takenIndex = 0;
  std::uint64_t takenSize = 0;
  std::string takenName;  // the archive is closed by the time it is identified

 private:
  Scanner& scanner_;
  const char* name_;
  const FileIdentity& identity_;
  bool asked_ = false;  // the first image was asked for
};

}  // namespace

void reportUnopenedSevenZip(Scanner&, const char* name) { logMessage("%s is not a 7z file\n", name); }

void loadSevenZipArchive(Scanner& scanner, const FoundFile& found) {
  const char* name = found.name;
  ArchiveFile file(scanner, found, sevenZipWholeReadLimit);
  if (!file.ready()) return;
  if (!hasSevenZipSignature(file.source())) {
    logMessage("%s is not a 7z file\n", name);
    scanner.record.status(FileStatus::Damaged);
    return;
  }
  std::unique_ptr<ArchiveReader> reader = openLibarchive7z(file.source());
  const std::vector<ArchiveMember>& listing = reader->members();
  if (listing.empty() && !reader->problem().ok()) {
    reportProblem(scanner, name, reader->problem());
    return;
  }
  SevenZipPass pass(scanner, name, file.identity());
  MemberTally tally(scanner);
  std::vector<std::string> members;
  const std::size_t archiveMark = scanner.record.mark();
  // Not null when the listing is not the whole archive: why.
  const std::string flawText = reader->complete() ? "" : reader->problem().text;
  const char* flaw = reader->complete() ? nullptr : flawText.c_str();
  for (const ArchiveMember& member : listing) {
    pass.images.push_back(tally.count(member.name.c_str(), member.size > 0));
    recordMember(scanner, member.name.c_str(), member.size, pass.images.back());
    pass.marks.push_back(scanner.record.mark());
    if (!member.folder) members.push_back(member.name);
  }
  bool eachImage = scanner.eachImage();
  if (!eachImage && tally.leaveAlone()) {
    reportDistroOrMultiple(scanner.options(), tally.images, name, tally.program);
    return;
  }
  pass.firstOnly = !eachImage;
  reader->readMembers(scanner.table.rules().largestCandidate, pass);
  const ArchiveProblem listingProblem = reader->problem();
  reader.reset();
  if (flaw != nullptr) {
    log7zError(scanner.run.folders, name, listingProblem);
    recordIncompleteListing(scanner, archiveMark);
  }
  if (scanner.handsArchivesOver()) {
    if (tally.images == 0 && !scanner.listOrScan()) reportNoImages(name);
    handArchiveOver(scanner, file, name, std::move(members), flaw);
    return;
  }
  if (eachImage) return;
  if (tally.images == 0) {
    reportNoImages(name);
    return;
  }
  if (!pass.taken) return;
  // Closed before identification, so that renaming can give the archive its
  // new name; the image is in the image buffer.
  file.close();
  scanner.record.revisit(pass.marks[pass.takenIndex]);
  identifyArchiveMember(scanner, static_cast<std::uint32_t>(pass.takenSize), name, Container::SevenZip,
                        pass.takenName.c_str(), file.identity());
}
