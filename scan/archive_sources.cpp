#include "scan/archive_sources.h"

#include <cstdlib>
#include <cstring>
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

// Folders and empty files are not counted; neither are program members in
// collect runs.
struct MemberTally {
  explicit MemberTally(const Scanner& scanner)
      : collect(scanner.options().collectMode), imageExtension(scanner.config.imageExtension.c_str()) {}
  bool collect;
  const char* imageExtension;
  int images = 0;
  bool program = false;
  // True when the member is an image that counts.
  bool count(const char* name, bool hasData) {
    if (!hasData) return false;
    if (!collect && hasExtension(".exe", name)) program = true;
    if (!hasExtension(imageExtension, name)) return false;
    ++images;
    return true;
  }
  bool leaveAlone() const { return !collect && (images > 1 || program); }
};

// The first entry whose name ends in the image extension, or nullptr when
// the listing ends (or fails, reported) before one.
const ZipEntry* firstImageEntry(Scanner& scanner, ZipArchive* zip, const char* name) {
  const ZipEntry* entry = nullptr;
  ZipProblem problem;
  while (zipNextEntry(zip, &entry, &problem) == ZipStatus::Ok) {
    if (hasExtension(scanner.config.imageExtension.c_str(), entry->name)) return entry;
  }
  reportZipProblem(scanner.run, name, problem);
  return nullptr;
}

// The rename pass takes the first image member, whatever its size or CRC,
// and hands it on with the archive's file closed.
void renameZipArchive(Scanner& scanner, ArchiveFile& file, const char* name) {
  ZipArchive* zip = nullptr;
  ZipProblem problem;
  zipOpen(file.source(), &zip, &problem);
  reportZipProblem(scanner.run, name, problem);
  const ZipEntry* entry = zip != nullptr ? firstImageEntry(scanner, zip, name) : nullptr;
  if (entry == nullptr) {
    reportNoImages(name);  // reaches the message log even when quiet
  } else {
    readZipMember(scanner, entry, name, &zip, &file);
  }
  zipClose(zip);
}

// The first pass: counts the images and the program members, and in list
// and scan runs identifies every image. A listing that fails is reported
// and ends the pass.
MemberTally tallyZipMembers(Scanner& scanner, ZipArchive** zip, const char* name) {
  MemberTally tally(scanner);
  const ZipEntry* entry = nullptr;
  ZipProblem problem;
  while (zipNextEntry(*zip, &entry, &problem) == ZipStatus::Ok) {
    bool image = tally.count(entry->name, entry->fileNameLength != 0 && entry->crc32 != 0);
    if (image && scanner.listOrScan()) readZipMember(scanner, entry, name, zip, nullptr);
  }
  reportZipProblem(scanner.run, name, problem);
  return tally;
}

}  // namespace

void loadZipArchive(Scanner& scanner, const char* name) {
  ArchiveFile file(name);
  ZipArchive* zip = nullptr;
  ZipProblem problem = zipOpeningProblem(file.opening());
  if (file.opening() == ArchiveOpening::Opened) zipOpen(file.source(), &zip, &problem);
  if (zip == nullptr) {
    reportZipProblem(scanner.run, name, problem);
    logMessage("%s is not a ZIP file\n", name);
    return;
  }
  MemberTally tally = tallyZipMembers(scanner, &zip, name);
  zipClose(zip);
  if (tally.leaveAlone()) {
    reportDistroOrMultiple(scanner.options(), tally.images, name, tally.program);
    return;
  }
  if (scanner.listOrScan()) return;  // every image was identified in the first pass
  renameZipArchive(scanner, file, name);
}

void loadRarArchive(Scanner& scanner, const char* name) {
  ArchiveFile file(name);
  RarEntry* head = nullptr;
  if (file.opening() != ArchiveOpening::Opened || rarListArchive(file.source(), &head) == 0) {
    logMessage("%s is not a RAR file\n", name);
    rarFreeList(head);
    return;
  }
  MemberTally tally(scanner);
  std::vector<bool> images;
  for (RarEntry* entry = head; entry != nullptr; entry = entry->next) {
    images.push_back(tally.count(entry->name, entry->unpackedSize != 0 && entry->fileCrc != 0));
  }
  if (scanner.listOrScan()) readRarMembers(scanner, head, images, name, file.source());
  if (tally.leaveAlone()) {
    reportDistroOrMultiple(scanner.options(), tally.images, name, tally.program);
  } else if (!scanner.listOrScan()) {
    RarEntry* entry = head;
    while (entry != nullptr && !hasExtension(tally.imageExtension, entry->name)) entry = entry->next;
    if (entry != nullptr) {
      readRarMember(scanner, entry->name, entry->unpackedSize, name, file);
    } else if (!scanner.options().quiet) {
      reportNoImages(name);
    }
  }
  rarFreeList(head);
}
