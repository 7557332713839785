#include "scan/archive_formats.h"

#include "core/file_names.h"
#include "scan/archive_sources.h"
#include "scan/file_sources.h"
#include "scan/rar_source.h"
#include "scan/sevenzip_source.h"

namespace {

// A gzip file that cannot be opened has never been reported.
void sayNothing(Scanner&, const char*) {}

const FileFormat formats[] = {
    {".zip", Container::Zip, "zip", loadZipArchive, reportUnopenedZip},
    {".rar", Container::Rar, "rar", loadRarFile, reportUnopenedRar},
    {".7z", Container::SevenZip, "7z", loadSevenZipArchive, reportUnopenedSevenZip},
    {".gz", Container::Gzip, "gzip", loadGzipFile, sayNothing},
};

}  // namespace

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
