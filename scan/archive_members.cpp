#include "scan/archive_members.h"

#include <cstdlib>
#include <cstring>

#include "app/image_buffer.h"
#include "app/log.h"
#include "app/options.h"
#include "archive/rar_reader.h"
#include "archive/zip_reader.h"
#include "scan/identify.h"

namespace {

// A member larger than any candidate image is reported as identification
// would report it, without being read: memory stays bounded whatever size
// an archive claims.
bool tooLargeToBeAnImage(std::uint32_t size, const char* archiveName) {
  if (size <= largestCandidateSize) return false;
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
  if (zipReadEntry(entry, *handle, imageBuffer.data) != 0) {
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

void readRarMember(const char* memberName, std::uint32_t listedSize, const char* archiveName) {
  if (tooLargeToBeAnImage(listedSize, archiveName)) return;
  rarUnsupportedVersion = false;
  unsigned char* data = nullptr;
  std::uint32_t delivered = 0;
  if (!rarExtractMember(archiveName, memberName, largestCandidateSize, &data, &delivered)) {
    logMessage("Error reading %s ... skipping\n", archiveName);
    if (rarUnsupportedVersion) logMessage("Cannot process RAR3 format for %s\n", memberName);
    imageFromArchive = false;
    rarUnsupportedVersion = false;
    return;
  }
  if (delivered != listedSize) logRarError("unrar: error unpacking", archiveName);
  if (!reserveImageBuffer(listedSize)) {
    std::free(data);
    rarUnsupportedVersion = false;
    return;
  }
  // The member found by name may be another one than listed (names match
  // regardless of case), so only the bytes it delivered are copied; the
  // rest of the image reads as zeros.
  std::uint32_t copied = delivered < listedSize ? delivered : listedSize;
  std::memcpy(imageBuffer.data, data, copied);
  std::memset(imageBuffer.data + copied, 0, listedSize - copied);
  std::free(data);
  identifyMember(listedSize, archiveName);
  rarUnsupportedVersion = false;
}

void reportDistroOrMultiple(int imageCount, const char* archiveName, bool programFound) {
  if (runOptions.list || runOptions.scan) return;  // for rename and move runs only
  if (programFound) {
    if (imageCount == 0) return;
    logMessage("Please don't rename emulator distros ... skipping %s\n", archiveName);
  }
  if (imageCount > 0) logMessage("Multiple ROMS found in %s ... skipping\n", archiveName);
}

void logRarError(const char* message, const char* archiveName) {
  FILE* log = openOutputFile("Nuvo_RAR", "a");
  if (log == nullptr) return;
  std::fprintf(log, "%s %s\n", message, archiveName);
  logMessage("%s %s\n", message, archiveName);
  std::fclose(log);
}
