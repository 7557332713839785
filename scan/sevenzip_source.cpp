#include "scan/sevenzip_source.h"

#include <cstring>
#include <string>
#include <vector>

#include "archive/sevenzip_reader.h"
#include "core/file_names.h"
#include "core/log.h"
#include "scan/archive_file.h"
#include "scan/archive_members.h"
#include "scan/archive_reports.h"
#include "scan/identify.h"

namespace {

// One archive on its way through the source.
struct SevenZipPass {
  Scanner* scanner = nullptr;
  SevenZipArchive* archive = nullptr;
  const char* name = nullptr;
  const FileIdentity* identity = nullptr;
  std::vector<std::size_t> marks;  // each member's row of the report
  std::vector<bool> images;
  bool identifyNow = true;  // list and scan runs: as each image comes
  bool firstOnly = false;   // rename runs: the first image, identified after
  bool asked = false;       // the first image was asked for
  bool taken = false;       // and is in the image buffer
  std::size_t takenIndex = 0;
  std::uint64_t takenSize = 0;
  std::string takenName;  // the archive is closed by the time it is identified
};

FileStatus statusOf(SevenZipStatus status) {
  switch (status) {
    case SevenZipStatus::Encrypted: return FileStatus::Encrypted;
    case SevenZipStatus::Unsupported:
    case SevenZipStatus::TooMuchMemory: return FileStatus::Unsupported;
    case SevenZipStatus::TooLarge: return FileStatus::TooLarge;
    case SevenZipStatus::NotSevenZip: return FileStatus::NotAnImage;
    default: return FileStatus::Damaged;
  }
}

// The messages of a problem, as the ZIP source gives its own: an encrypted
// archive or an unsupported method in words of their own, the others as
// damage; every problem also goes to the 7z error log.
void reportProblem(Scanner& scanner, const char* name, SevenZipStatus status, const SevenZipProblem& problem) {
  scanner.record.status(statusOf(status));
  if (status == SevenZipStatus::Encrypted) {
    logMessage("%s is encrypted ... skipping\n", name);
  } else if (status == SevenZipStatus::Unsupported) {
    logMessage("%s uses %s, which cannot be read ... skipping\n", name, problem.method);
  } else if (status == SevenZipStatus::TooLarge) {
    logMessage("Unrecognized image size in %s\n", name);
    return;
  } else if (!scanner.options().quiet) {
    logMessage("Error in 7z file %s\n%s\n", name, sevenZipHintText(status));
  }
  log7zError(scanner.run.folders, name, status, problem);
}

// A rename run takes the first image, whatever becomes of it, as the ZIP
// source does.
bool wantsImage(void* context, std::size_t index, const SevenZipMember&) {
  auto* pass = static_cast<SevenZipPass*>(context);
  if (!pass->images[index] || (pass->firstOnly && pass->asked)) return false;
  pass->asked = true;
  return true;
}

void takeImage(void* context, std::size_t index, SevenZipStatus status, const unsigned char* data,
               const SevenZipProblem& problem) {
  auto* pass = static_cast<SevenZipPass*>(context);
  Scanner& scanner = *pass->scanner;
  scanner.record.revisit(pass->marks[index]);
  if (status != SevenZipStatus::Ok) {
    reportProblem(scanner, pass->name, status, problem);
    return;
  }
  std::uint64_t size = sevenZipMember(pass->archive, index).size;
  if (!scanner.buffer.reserve(static_cast<std::size_t>(size))) return;
  std::memcpy(scanner.buffer.data(), data, static_cast<std::size_t>(size));
  pass->taken = true;
  pass->takenIndex = index;
  pass->takenSize = size;
  pass->takenName = sevenZipMember(pass->archive, index).name;
  if (!pass->identifyNow) return;
  identifyArchiveMember(scanner, static_cast<std::uint32_t>(pass->takenSize), pass->name, Container::SevenZip,
                        sevenZipMember(pass->archive, index).name, *pass->identity);
}

SevenZipStatus openArchive(const ArchiveFile& file, SevenZipArchive** archive, SevenZipProblem* problem) {
  const ByteSource& bytes = file.source();
  if (const unsigned char* memory = bytes.memory()) {
    return sevenZipOpenMemory(memory, static_cast<std::size_t>(bytes.size()), archive, problem);
  }
  return sevenZipOpenFile(file.stream(), archive, problem);
}

}  // namespace

void reportUnopenedSevenZip(Scanner&, const char* name) { logMessage("%s is not a 7z file\n", name); }

void loadSevenZipArchive(Scanner& scanner, const FoundFile& found) {
  const char* name = found.name;
  ArchiveFile file(scanner, found, sevenZipWholeReadLimit);
  if (!file.ready()) return;
  SevenZipArchive* archive = nullptr;
  SevenZipProblem problem;
  SevenZipStatus opened = openArchive(file, &archive, &problem);
  if (opened != SevenZipStatus::Ok) {
    if (opened == SevenZipStatus::NotSevenZip) {
      logMessage("%s is not a 7z file\n", name);
      scanner.record.status(FileStatus::Damaged);
    } else {
      reportProblem(scanner, name, opened, problem);
    }
    return;
  }
  SevenZipPass pass;
  pass.scanner = &scanner;
  pass.archive = archive;
  pass.name = name;
  pass.identity = &file.identity();
  MemberTally tally(scanner);
  std::vector<std::string> members;
  const std::size_t archiveMark = scanner.record.mark();
  const char* flaw = sevenZipListingFlaw(archive);
  std::size_t count = sevenZipMemberCount(archive);
  for (std::size_t i = 0; i < count; ++i) {
    const SevenZipMember& member = sevenZipMember(archive, i);
    bool data = member.hasData && !member.link;
    pass.images.push_back(tally.count(member.name, data));
    recordMember(scanner, member.name, member.size, pass.images.back());
    pass.marks.push_back(scanner.record.mark());
    // An anti-item records a deletion: nothing the archive holds.
    if (!member.folder && !member.anti) members.push_back(member.name);
  }
  bool eachImage = scanner.eachImage();
  if (!eachImage && tally.leaveAlone()) {
    sevenZipClose(archive);
    reportDistroOrMultiple(scanner.options(), tally.images, name, tally.program);
    return;
  }
  pass.identifyNow = eachImage;
  pass.firstOnly = !eachImage;
  SevenZipMemberSink sink;
  sink.context = &pass;
  sink.wants = wantsImage;
  sink.take = takeImage;
  sevenZipExtractMembers(archive, scanner.table.rules().largestCandidate, sink);
  sevenZipClose(archive);
  if (flaw != nullptr) {
    SevenZipProblem listing;
    listing.message = flaw;
    log7zError(scanner.run.folders, name, SevenZipStatus::Damaged, listing);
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
