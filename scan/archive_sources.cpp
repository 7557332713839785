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

void reportNoImages(const char* archiveName) {
  logMessage("NO %s %s found in %s\n", systemName, romWord, archiveName);
}

// The rename pass takes the first image member, whatever its size or CRC.
void renameZipArchive(const char* name) {
  ZipArchive* zip = zipOpen(name);
  const ZipEntry* entry = nullptr;
  while (zip != nullptr && (entry = zipNextEntry(zip)) != nullptr && !hasExtension(imageExtension, entry->name)) {
  }
  if (zip == nullptr || entry == nullptr) {
    reportNoImages(name);  // reaches the message log even when quiet
  } else {
    readZipMember(entry, name, &zip, true);
  }
  zipClose(zip);
}

}  // namespace

void loadZipArchive(const char* name) {
  copyText(archiveExtension, sizeof archiveExtension, ".zip");
  ZipArchive* zip = zipOpen(name);
  if (zip == nullptr) {
    logMessage("%s is not a ZIP file\n", name);
    return;
  }
  MemberTally tally;
  while (const ZipEntry* entry = zipNextEntry(zip)) {
    bool image = tally.count(entry->name, entry->fileNameLength != 0 && entry->crc32 != 0);
    if (image && listOrScan()) readZipMember(entry, name, &zip, false);
  }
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
