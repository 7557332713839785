#include "scan/archive_sources.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive/rar_reader.h"
#include "archive/zip_reader.h"
#include "core/file_names.h"
#include "core/log.h"
#include "core/text.h"
#include "scan/archive_file.h"
#include "scan/archive_members.h"
#include "scan/archive_reports.h"
#include "scan/identify.h"

namespace {

// Folders are named with a trailing separator in a ZIP.
bool isFolderName(const char* name) {
  std::size_t length = std::strlen(name);
  return length > 0 && (name[length - 1] == '/' || name[length - 1] == '\\');
}

// A RAR folder: its DOS attribute, or the Unix mode's folder bits.
bool isRarFolder(const RarEntry& entry) {
  constexpr std::uint8_t unixHost = 3;
  if (isFolderName(entry.name)) return true;
  return entry.hostOs == unixHost ? (entry.attributes & 0170000u) == 0040000u : (entry.attributes & 0x10u) != 0;
}

// The image a rename run takes from an archive: the first member whose name
// is an image name, whatever its size or CRC, read while the archive is
// listed and identified once the listing is done and the file closed.
struct ChosenImage {
  bool read = false;
  bool found = false;
  std::size_t mark = 0;
  std::uint32_t size = 0;
  std::string name;
};

void chooseZipImage(Scanner& scanner, const ZipEntry* entry, const char* archiveName, ZipArchive* zip,
                    ChosenImage* chosen) {
  if (chosen->found || !hasExtension(scanner.config.imageExtension.c_str(), entry->name)) return;
  chosen->found = true;
  chosen->mark = scanner.record.mark();
  chosen->size = entry->uncompressedSize;
  chosen->name = entry->name;
  chosen->read = readZipMemberImage(scanner, entry, archiveName, zip);
}

// The one pass over the listing: counts the images and the program
// members, gives every member its row, and identifies every image in list
// and scan runs, or reads the one a rename run takes. A listing that fails
// is reported and ends the pass.
MemberTally walkZipMembers(Scanner& scanner, ZipArchive* zip, const ArchiveFile& file, const char* name,
                           ChosenImage* chosen, std::vector<std::string>* members, const char** flaw) {
  MemberTally tally(scanner);
  const ZipEntry* entry = nullptr;
  ZipProblem problem;
  while (zipNextEntry(zip, &entry, &problem) == ZipStatus::Ok) {
    bool image = tally.count(entry->name, entry->fileNameLength != 0 && entry->crc32 != 0);
    recordMember(scanner, entry->name, entry->uncompressedSize, image);
    if (!isFolderName(entry->name)) members->push_back(entry->name);
    if (!scanner.eachImage()) {
      chooseZipImage(scanner, entry, name, zip, chosen);
    } else if (image && readZipMemberImage(scanner, entry, name, zip)) {
      identifyArchiveMember(scanner, entry->uncompressedSize, name, Container::Zip, entry->name, file.identity(),
                            &file.source());
    }
  }
  reportZipProblem(scanner.run, name, problem);
  // Whether the listing was the whole archive; a failure that ended it is
  // in the ZIP error log already.
  *flaw = zipListingFlaw(zip);
  if (*flaw != nullptr && *flaw != problem.message) reportZipProblem(scanner.run, name, {*flaw, ZipHint::Corrupt});
  return tally;
}

}  // namespace

void reportUnopenedZip(Scanner& scanner, const char* name) {
  reportZipProblem(scanner.run, name, zipOpeningProblem(ArchiveOpening::CannotOpen));
  logMessage("%s is not a ZIP file\n", name);
}

void reportUnopenedRar(Scanner&, const char* name) { logMessage("%s is not a RAR file\n", name); }

void loadZipArchive(Scanner& scanner, const FoundFile& found) {
  const char* name = found.name;
  ArchiveFile file(scanner, found);
  if (!file.ready()) return;
  ZipArchive* zip = nullptr;
  ZipProblem problem;
  zipOpen(file.source(), &zip, &problem);
  if (zip == nullptr) {
    reportZipProblem(scanner.run, name, problem);
    logMessage("%s is not a ZIP file\n", name);
    scanner.record.status(FileStatus::Damaged);
    return;
  }
  ChosenImage chosen;
  std::vector<std::string> members;
  const std::size_t archiveMark = scanner.record.mark();
  const char* flaw = nullptr;
  MemberTally tally = walkZipMembers(scanner, zip, file, name, &chosen, &members, &flaw);
  zipClose(zip);
  if (flaw != nullptr) recordIncompleteListing(scanner, archiveMark);
  if (scanner.handsArchivesOver()) {
    if (tally.images == 0 && !scanner.listOrScan()) reportNoImages(name);
    handArchiveOver(scanner, file, name, std::move(members), flaw);
    return;
  }
  if (tally.leaveAlone()) {
    reportDistroOrMultiple(scanner.options(), tally.images, name, tally.program);
    return;
  }
  if (scanner.listOrScan()) return;  // every image was identified in the pass
  if (!chosen.found) {
    reportNoImages(name);  // reaches the message log even when quiet
    return;
  }
  if (!chosen.read) return;
  // Closed before identification, so that renaming can give the archive its
  // new name; the bytes read are in the image buffer.
  file.close();
  scanner.record.revisit(chosen.mark);
  identifyArchiveMember(scanner, chosen.size, name, Container::Zip, chosen.name.c_str(), file.identity(),
                        &file.source());
}

void loadOwnRarArchive(Scanner& scanner, const char* name, ArchiveFile& file) {
  RarEntry* head = nullptr;
  const char* flaw = nullptr;
  if (rarListArchive(file.source(), &head, &flaw) == 0) {
    logMessage("%s is not a RAR file\n", name);
    scanner.record.status(FileStatus::Damaged);
    rarFreeList(head);
    return;
  }
  const std::size_t archiveMark = scanner.record.mark();
  MemberTally tally(scanner);
  std::vector<bool> images;
  std::vector<std::size_t> marks;
  std::vector<std::string> members;
  for (RarEntry* entry = head; entry != nullptr; entry = entry->next) {
    images.push_back(tally.count(entry->name, entry->unpackedSize != 0 && entry->fileCrc != 0));
    recordMember(scanner, entry->name, entry->unpackedSize, images.back());
    marks.push_back(scanner.record.mark());
    if (!isRarFolder(*entry)) members.push_back(entry->name);
  }
  if (scanner.eachImage()) readRarMembers(scanner, head, images, marks, name, file);
  if (flaw != nullptr) {
    logRarError(scanner.run.folders, (std::string(flaw) + " in").c_str(), name);
    recordIncompleteListing(scanner, archiveMark);
  }
  if (scanner.handsArchivesOver()) {
    if (tally.images == 0 && !scanner.listOrScan()) reportNoImages(name);
    rarFreeList(head);
    handArchiveOver(scanner, file, name, std::move(members), flaw);
    return;
  }
  if (tally.leaveAlone()) {
    reportDistroOrMultiple(scanner.options(), tally.images, name, tally.program);
  } else if (!scanner.listOrScan()) {
    RarEntry* entry = head;
    std::size_t place = 0;
    while (entry != nullptr && !hasExtension(tally.imageExtension, entry->name)) {
      entry = entry->next;
      ++place;
    }
    if (entry != nullptr) {
      readRarMember(scanner, entry->name, entry->unpackedSize, name, file, marks[place]);
    } else if (!scanner.options().quiet) {
      reportNoImages(name);
    }
  }
  rarFreeList(head);
}
