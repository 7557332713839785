#include "scan/archive_file.h"

#include "scan/file_sources.h"

ArchiveFile::ArchiveFile(Scanner& scanner, const FoundFile& file) : file_(file) {
  ready_ = readFoundFile(scanner, file, &source_);
}
