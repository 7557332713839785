#include "rename/archive_names.h"

#include <cstring>

#include "archive/torrentzip_check.h"
#include "archive/zip_reader.h"
#include "core/byte_source.h"
#include "core/crc32.h"
#include "core/file_names.h"
#include "rename/name_options.h"

namespace {

// A name's extension, lower-cased, or empty when it has none.
std::string ownExtension(const char* name) {
  const char* extension = extensionOf(name);
  return std::strcmp(extension, ".") == 0 ? std::string() : lowerCopy(extension);
}

// The name an image was found under: the member's, or a file's without
// ".gz" (a gzip file names its image that way).
std::string foundName(const ImageSource& source) {
  if (source.memberName != nullptr) return source.memberName;
  std::string name = source.fileName;
  if (source.container == Container::Gzip && hasExtension(".gz", name.c_str())) name.resize(name.size() - 3);
  return name;
}

}  // namespace

std::string memberExtension(const IdentifiedImage& image, const RomTable& table) {
  if (isHeaderedImage(image.data, image.size)) return ".a78";
  RomDatFacts facts;
  if (image.entry >= 0 && table.datFacts(image.entry, &facts)) {
    std::string extension = ownExtension(facts.romName);
    if (!extension.empty()) return extension;
  }
  std::string extension = ownExtension(foundName(image.source).c_str());
  return extension.empty() ? ".bin" : extension;
}

bool alreadyPacked(const IdentifiedImage& image, const std::string& memberName) {
  const ImageSource& source = image.source;
  if (source.container != Container::Zip || source.archiveBytes == nullptr) return false;
  const auto* name = reinterpret_cast<const unsigned char*>(memberName.data());
  if (!isTorrentZipOf(source.archiveBytes, source.archiveSize, name, memberName.size())) return false;
  // The layout is right; the member's facts must be the image's too.
  ZipArchive* zip = nullptr;
  ZipProblem problem;
  if (zipOpen(ByteSource::inMemory(source.archiveBytes, source.archiveSize), &zip, &problem) != ZipStatus::Ok) {
    return false;
  }
  const ZipEntry* entry = nullptr;
  std::uint32_t crc = crc32Of(image.data, image.size);
  bool same = zipNextEntry(zip, &entry, &problem) == ZipStatus::Ok && entry->uncompressedSize == image.size &&
              entry->crc32 == crc;
  zipClose(zip);
  return same;
}

std::string ownStem(const char* fileName) {
  std::string name = fileName;
  if (hasExtension(".gz", fileName)) name.resize(name.size() - 3);
  name.resize(cutAtLastDot(name.c_str()));
  return name;
}
