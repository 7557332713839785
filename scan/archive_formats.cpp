#include "scan/archive_formats.h"

#include "core/file_names.h"
#include "scan/archive_sources.h"
#include "scan/file_sources.h"
#include "scan/rar_source.h"
#include "scan/sevenzip_source.h"

namespace {

// A gzip file that cannot be opened has never been reported.
void sayNothing(Scanner&, const char*) {}

// ZIP, RAR (which opens sets of volumes and routes its members between two
// decoders), 7z and gzip have loaders of their own.
const FileFormat formats[] = {
    {".zip", Container::Zip, "zip", reportUnopenedZip, loadZipArchive, nullptr, nullptr, wholeReadLimit},
    {".rar", Container::Rar, "rar", reportUnopenedRar, loadRarFile, nullptr, nullptr, wholeReadLimit},
    {".7z", Container::SevenZip, "7z", reportUnopenedSevenZip, loadSevenZipArchive, nullptr, nullptr,
     sevenZipWholeReadLimit},
    {".gz", Container::Gzip, "gzip", sayNothing, loadGzipFile, nullptr, nullptr, wholeReadLimit},
};

}  // namespace

void loadFileOfFormat(Scanner& scanner, const FoundFile& file, const FileFormat& format) {
  if (format.load != nullptr) {
    format.load(scanner, file);
  } else {
    loadSingleFileArchive(scanner, file, format.open, *format.voice, format.wholeReadUpTo);
  }
}

const FileFormat* fileFormatOf(const char* name) {
  for (const FileFormat& format : formats) {
    if (hasExtension(format.extension, name)) return &format;
  }
  return nullptr;
}

const char* keptExtensionOf(Container container) {
  for (const FileFormat& format : formats) {
    if (format.container == container) return format.extension;
  }
  return "";
}
