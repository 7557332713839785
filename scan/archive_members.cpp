#include "scan/archive_members.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive/rar_reader.h"
#include "archive/zip_reader.h"
#include "core/log.h"
#include "platform/platform.h"
#include "scan/archive_reports.h"
#include "scan/identify.h"

namespace {

// A member larger than any candidate image is reported as identification
// would report it, without being read: memory stays bounded whatever size
// an archive claims.
bool tooLargeToBeAnImage(const Scanner& scanner, std::uint32_t size, const char* archiveName) {
  if (size <= scanner.table.rules().largestCandidate) return false;
  logMessage("Unrecognized image size in %s\n", archiveName);
  return true;
}

void identifyMember(Scanner& scanner, std::uint32_t size, const char* archiveName, Container container,
                    const char* memberName) {
  const char* extension = container == Container::Zip ? ".zip" : ".rar";
  identifyImage(scanner, size, ImageSource{archiveName, container, extension, memberName});
}

}  // namespace

void readZipMember(Scanner& scanner, const ZipEntry* entry, const char* archiveName, ZipArchive** handle,
                   ArchiveFile* closeFirst) {
  std::uint32_t size = entry->uncompressedSize;  // the entry goes with the handle
  if (tooLargeToBeAnImage(scanner, size, archiveName) || !scanner.buffer.reserve(size)) return;
  ZipProblem problem;
  if (zipReadEntry(entry, *handle, scanner.buffer.data(), &problem) != ZipStatus::Ok) {
    reportZipProblem(scanner.run, archiveName, problem);
    logMessage("Error reading %s ... skipping\n", archiveName);
    return;
  }
  // The member's name goes with the entry when the archive is closed first.
  std::string memberName = entry->name;
  if (closeFirst != nullptr) {
    zipClose(*handle);
    *handle = nullptr;
    closeFirst->close();
  }
  identifyMember(scanner, size, archiveName, Container::Zip, memberName.c_str());
}

namespace {

// What became of one extraction, turned into the messages and the
// identification of the member under the archive's name.
void identifyRarMember(Scanner& scanner, const char* memberName, std::uint32_t listedSize, const char* archiveName,
                       RarMemberStatus status, unsigned char* data, std::uint32_t delivered) {
  if (status != RarMemberStatus::Extracted) {
    logMessage("Error reading %s ... skipping\n", archiveName);
    if (status == RarMemberStatus::UnsupportedVersion) logMessage("Cannot process RAR3 format for %s\n", memberName);
    return;
  }
  if (delivered != listedSize) logRarError(scanner.run.folders, "unrar: error unpacking", archiveName);
  if (!scanner.buffer.reserve(listedSize)) {
    std::free(data);
    return;
  }
  // Only the bytes the member delivered are copied; the rest of the image
  // reads as zeros.
  std::uint32_t copied = delivered < listedSize ? delivered : listedSize;
  unsigned char* image = scanner.buffer.data();
  std::memcpy(image, data, copied);
  std::memset(image + copied, 0, listedSize - copied);
  std::free(data);
  identifyMember(scanner, listedSize, archiveName, Container::Rar, memberName);
}

// The image members of one archive, by their place in its listing.
struct RarImages {
  Scanner* scanner = nullptr;
  std::vector<const RarEntry*> entries;  // nullptr where no image is wanted
  const char* archiveName = nullptr;
  // Set once a step has moved the archive away from its name: the members
  // after it are not identified again under a name that is gone.
  bool archiveGone = false;
};

bool stillNamed(const char* archiveName) {
  FileFacts facts;
  std::string reason;
  return fileFacts(archiveName, &facts, &reason);
}

bool wantsImage(void* context, std::size_t index) {
  auto* images = static_cast<RarImages*>(context);
  const RarEntry* entry = images->entries[index];
  return entry != nullptr && !tooLargeToBeAnImage(*images->scanner, entry->unpackedSize, images->archiveName);
}

void takeImage(void* context, std::size_t index, RarMemberStatus status, unsigned char* data,
               std::uint32_t delivered) {
  auto* images = static_cast<RarImages*>(context);
  const RarEntry* entry = images->entries[index];
  if (images->archiveGone) {
    std::free(data);
    data = nullptr;
    delivered = 0;
    status = RarMemberStatus::Failed;
  }
  identifyRarMember(*images->scanner, entry->name, entry->unpackedSize, images->archiveName, status, data,
                    delivered);
  if (!images->archiveGone) images->archiveGone = !stillNamed(images->archiveName);
}

}  // namespace

void readRarMember(Scanner& scanner, const char* memberName, std::uint32_t listedSize, const char* archiveName,
                   ArchiveFile& file) {
  if (tooLargeToBeAnImage(scanner, listedSize, archiveName)) return;
  unsigned char* data = nullptr;
  std::uint32_t delivered = 0;
  auto limit = static_cast<std::uint32_t>(scanner.table.rules().largestCandidate);
  RarMemberStatus status = rarExtractMember(file.source(), memberName, limit, &data, &delivered);
  file.close();
  identifyRarMember(scanner, memberName, listedSize, archiveName, status, data, delivered);
}

void readRarMembers(Scanner& scanner, const RarEntry* head, const std::vector<bool>& images,
                    const char* archiveName, const ByteSource& source) {
  RarImages wanted;
  wanted.scanner = &scanner;
  wanted.archiveName = archiveName;
  for (const RarEntry* entry = head; entry != nullptr && wanted.entries.size() < images.size(); entry = entry->next) {
    wanted.entries.push_back(images[wanted.entries.size()] ? entry : nullptr);
  }
  RarMemberSink sink;
  sink.context = &wanted;
  sink.wants = wantsImage;
  sink.take = takeImage;
  auto limit = static_cast<std::uint32_t>(scanner.table.rules().largestCandidate);
  rarExtractMembers(source, wanted.entries.size(), limit, sink);
}
