/*
 * Reads the walk's opened file into the source, recording success.
 */
#include "scan/archive_file.h"

ArchiveFile::ArchiveFile(Scanner& scanner, const FoundFile& file, std::uint64_t wholeReadUpTo) : file_(file) {
  ready_ = readFoundFile(scanner, file, &source_, wholeReadUpTo);
}
