#include "scan/archive_members.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "archive/rar_reader.h"
#include "archive/zip_reader.h"
#include "core/image_buffer.h"
#include "core/log.h"
#include "scan/archive_reports.h"
#include "scan/identify.h"

namespace {

// A member larger than any candidate image is reported as identification
// would report it, without being read: memory stays bounded whatever size
// an archive claims.
bool tooLargeToBeAnImage(std::uint32_t size, const char* archiveName) {
  if (size <= candidateSizeLimit()) return false;
  logMessage("Unrecognized image size in %s\n", archiveName);
  return true;
}

void identifyMember(std::uint32_t size, const char* archiveName) {
  imageFromArchive = true;
  identifyImage(size, archiveName);
  imageFromArchive = false;
}

}  // namespace

void readZipMember(const ZipEntry* entry, const char* archiveName, ZipArchive** handle, bool closeFirst) {
  std::uint32_t size = entry->uncompressedSize;  // the entry goes with the handle
  if (tooLargeToBeAnImage(size, archiveName) || !reserveImageBuffer(size)) return;
  imageFromArchive = true;
  ZipProblem problem;
  if (zipReadEntry(entry, *handle, imageBuffer.data, &problem) != ZipStatus::Ok) {
    reportZipProblem(archiveName, problem);
    logMessage("Error reading %s ... skipping\n", archiveName);
    imageFromArchive = false;
    return;
  }
  if (closeFirst) {
    zipClose(*handle);
    *handle = nullptr;
  }
  identifyMember(size, archiveName);
}

namespace {

// What became of one extraction, turned into the messages and the
// identification of the member under the archive's name.
void identifyRarMember(const char* memberName, std::uint32_t listedSize, const char* archiveName,
                       RarMemberStatus status, unsigned char* data, std::uint32_t delivered) {
  if (status != RarMemberStatus::Extracted) {
    logMessage("Error reading %s ... skipping\n", archiveName);
    if (status == RarMemberStatus::UnsupportedVersion) logMessage("Cannot process RAR3 format for %s\n", memberName);
    imageFromArchive = false;
    return;
  }
  if (delivered != listedSize) logRarError("unrar: error unpacking", archiveName);
  if (!reserveImageBuffer(listedSize)) {
    std::free(data);
    return;
  }
  // Only the bytes the member delivered are copied; the rest of the image
  // reads as zeros.
  std::uint32_t copied = delivered < listedSize ? delivered : listedSize;
  std::memcpy(imageBuffer.data, data, copied);
  std::memset(imageBuffer.data + copied, 0, listedSize - copied);
  std::free(data);
  identifyMember(listedSize, archiveName);
}

// The image members of one archive, by their place in its listing.
struct RarImages {
  std::vector<const RarEntry*> entries;  // nullptr where no image is wanted
  const char* archiveName = nullptr;
};

bool wantsImage(void* context, std::size_t index) {
  auto* images = static_cast<RarImages*>(context);
  const RarEntry* entry = images->entries[index];
  return entry != nullptr && !tooLargeToBeAnImage(entry->unpackedSize, images->archiveName);
}

void takeImage(void* context, std::size_t index, RarMemberStatus status, unsigned char* data,
               std::uint32_t delivered) {
  auto* images = static_cast<RarImages*>(context);
  const RarEntry* entry = images->entries[index];
  identifyRarMember(entry->name, entry->unpackedSize, images->archiveName, status, data, delivered);
}

}  // namespace

void readRarMember(const char* memberName, std::uint32_t listedSize, const char* archiveName) {
  if (tooLargeToBeAnImage(listedSize, archiveName)) return;
  unsigned char* data = nullptr;
  std::uint32_t delivered = 0;
  auto limit = static_cast<std::uint32_t>(candidateSizeLimit());
  RarMemberStatus status = rarExtractMember(archiveName, memberName, limit, &data, &delivered);
  identifyRarMember(memberName, listedSize, archiveName, status, data, delivered);
}

void readRarMembers(const RarEntry* head, const std::vector<bool>& images, const char* archiveName) {
  RarImages wanted;
  wanted.archiveName = archiveName;
  for (const RarEntry* entry = head; entry != nullptr && wanted.entries.size() < images.size(); entry = entry->next) {
    wanted.entries.push_back(images[wanted.entries.size()] ? entry : nullptr);
  }
  RarMemberSink sink;
  sink.context = &wanted;
  sink.wants = wantsImage;
  sink.take = takeImage;
  rarExtractMembers(archiveName, wanted.entries.size(), static_cast<std::uint32_t>(candidateSizeLimit()), sink);
}
