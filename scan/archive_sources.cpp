#include "scan/archive_sources.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "archive/rar_reader.h"
#include "archive/zip_reader.h"
#include "core/file_names.h"
#include "core/image_buffer.h"
#include "core/log.h"
#include "core/run_options.h"
#include "core/text.h"
#include "info/info_file.h"
#include "scan/archive_members.h"
#include "scan/archive_reports.h"
#include "scan/identify.h"

namespace {

bool listOrScan() { return runOptions.list || runOptions.scan; }

// Folders and empty files are not counted; neither are program members in
// collect runs.
struct MemberTally {
  int images = 0;
  bool program = false;
  // True when the member is an image that counts.
  bool count(const char* name, bool hasData) {
    if (!hasData) return false;
    if (!runOptions.collectMode && hasExtension(".exe", name)) program = true;
    if (!hasExtension(imageExtension, name)) return false;
    ++images;
    return true;
  }
  bool leaveAlone() const { return !runOptions.collectMode && (images > 1 || program); }
};

// The first entry whose name ends in imageExtension, or nullptr when the
// listing ends (or fails, reported) before one.
const ZipEntry* firstImageEntry(ZipArchive* zip, const char* name) {
  const ZipEntry* entry = nullptr;
  ZipProblem problem;
  while (zipNextEntry(zip, &entry, &problem) == ZipStatus::Ok) {
    if (hasExtension(imageExtension, entry->name)) return entry;
  }
  reportZipProblem(name, problem);
  return nullptr;
}

// The rename pass takes the first image member, whatever its size or CRC.
void renameZipArchive(const char* name) {
  ZipArchive* zip = nullptr;
  ZipProblem problem;
  zipOpen(name, &zip, &problem);
  reportZipProblem(name, problem);
  const ZipEntry* entry = zip != nullptr ? firstImageEntry(zip, name) : nullptr;
  if (entry == nullptr) {
    reportNoImages(name);  // reaches the message log even when quiet
  } else {
    readZipMember(entry, name, &zip, true);
  }
  zipClose(zip);
}

// The first pass: counts the images and the program members, and in list
// and scan runs identifies every image. A listing that fails is reported
// and ends the pass.
MemberTally tallyZipMembers(ZipArchive** zip, const char* name) {
  MemberTally tally;
  const ZipEntry* entry = nullptr;
  ZipProblem problem;
  while (zipNextEntry(*zip, &entry, &problem) == ZipStatus::Ok) {
    bool image = tally.count(entry->name, entry->fileNameLength != 0 && entry->crc32 != 0);
    if (image && listOrScan()) readZipMember(entry, name, zip, false);
  }
  reportZipProblem(name, problem);
  return tally;
}

}  // namespace

void loadZipArchive(const char* name) {
  copyText(archiveExtension, sizeof archiveExtension, ".zip");
  ZipArchive* zip = nullptr;
  ZipProblem problem;
  if (zipOpen(name, &zip, &problem) != ZipStatus::Ok) {
    reportZipProblem(name, problem);
    logMessage("%s is not a ZIP file\n", name);
    return;
  }
  MemberTally tally = tallyZipMembers(&zip, name);
  zipClose(zip);
  if (tally.leaveAlone()) {
    reportDistroOrMultiple(tally.images, name, tally.program);
    return;
  }
  if (listOrScan()) return;  // every image was identified in the first pass
  renameZipArchive(name);
}

void loadRarArchive(const char* name) {
  copyText(archiveExtension, sizeof archiveExtension, ".rar");
  RarEntry* head = nullptr;
  if (rarListArchive(name, &head) == 0) {
    logMessage("%s is not a RAR file\n", name);
    rarFreeList(head);
    return;
  }
  MemberTally tally;
  std::vector<bool> images;
  for (RarEntry* entry = head; entry != nullptr; entry = entry->next) {
    images.push_back(tally.count(entry->name, entry->unpackedSize != 0 && entry->fileCrc != 0));
  }
  if (listOrScan()) readRarMembers(head, images, name);
  if (tally.leaveAlone()) {
    reportDistroOrMultiple(tally.images, name, tally.program);
  } else if (!listOrScan()) {
    RarEntry* entry = head;
    while (entry != nullptr && !hasExtension(imageExtension, entry->name)) entry = entry->next;
    if (entry != nullptr) {
      readRarMember(entry->name, entry->unpackedSize, name);
    } else if (!runOptions.quiet) {
      reportNoImages(name);
    }
  }
  rarFreeList(head);
}
