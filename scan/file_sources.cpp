#include "scan/file_sources.h"

#include <cstring>
#include <string>

#include "core/ascii.h"
#include "core/file_bytes.h"
#include "core/file_names.h"
#include "core/log.h"
#include "scan/gzip_inflate.h"
#include "scan/identify.h"

namespace {

// The extension a plain file keeps on renaming: lower-cased, at most 6
// characters with its dot.
void plainExtension(const char* name, char (&kept)[8]) {
  const char* extension = extensionOf(name);
  std::size_t i = 0;
  for (; extension[i] != '\0' && i < 6; ++i) kept[i] = asciiLower(extension[i]);
  kept[i] = '\0';
}

// The gzip magic and the trailer's ISIZE. A file with the magic but too
// short for a trailer gets the size 0, which reads nothing.
void readGzipFacts(const ByteSource& bytes, bool* isGzip, std::uint32_t* size) {
  unsigned char magic[2], trailer[4];
  *isGzip = bytes.readExactly(0, magic, 2) && magic[0] == 0x1f && magic[1] == 0x8b;
  *size = 0;
  if (*isGzip && bytes.size() >= 10 && bytes.readExactly(bytes.size() - 4, trailer, 4)) *size = readLe32(trailer);
}

// A tidy run replaces a gzip file by the archive of its image: only a file
// that is that image and nothing more may go. One cut short, or holding
// further members (`cat a.gz b.gz`) or other bytes behind its member, stays
// whole, and its images are not taken from it. True when it is kept so.
bool keptWhole(Scanner& scanner, const char* name, bool cutShort) {
  if (scanner.step == nullptr || !scanner.step->takesEachImage()) return false;
  const char* why = cutShort ? "the gzip stream is cut short" : "it is not one gzip member to its last byte";
  logMessage("Keeping %s, which was not read whole: %s\n", name, why);
  scanner.record.status(cutShort ? FileStatus::Damaged : FileStatus::Unsupported);
  scanner.record.row().action = std::string("kept: not read whole: ") + why;
  return true;
}

}  // namespace

bool readFoundFile(Scanner& scanner, const FoundFile& file, ByteSource* bytes, std::uint64_t limit) {
  std::uint64_t size = file.identity.size;
  if (size > limit) {
    *bytes = ByteSource::ofFile(streamOfOpenedFile(file.handle), size);
    return true;
  }
  if (!scanner.fileBuffer.reserve(static_cast<std::size_t>(size))) return false;
  // A file that shrank since it was opened ends where its bytes end.
  std::size_t got = readOpenedFile(file.handle, scanner.fileBuffer.data(), static_cast<std::size_t>(size));
  *bytes = ByteSource::inMemory(scanner.fileBuffer.data(), got);
  return true;
}

void loadPlainFile(Scanner& scanner, const FoundFile& file) {
  const char* name = file.name;
  std::uint64_t size = file.identity.size;
  // Identification refuses anything this large before looking at a byte, so
  // it is reported the same way without reading (and buffering) it all.
  if (size > scanner.table.rules().largestCandidate) {
    logMessage("Unrecognized image size in %s\n", name);
    scanner.record.status(FileStatus::TooLarge);
    return;
  }
  auto length = static_cast<std::size_t>(size);
  if (!scanner.buffer.reserve(length)) return;
  unsigned char* data = scanner.buffer.data();
  std::size_t got = readOpenedFile(file.handle, data, length);
  file.close();
  // A file that shrank since it was opened is identified with zeros behind
  // what is left, never with an older image's bytes.
  if (got < length) std::memset(data + got, 0, length - got);
  char extension[8];
  plainExtension(name, extension);
  identifyImage(scanner, length, ImageSource{name, Container::Plain, extension, nullptr, &file.identity});
}

void loadGzipFile(Scanner& scanner, const FoundFile& file) {
  const char* name = file.name;
  ByteSource bytes = ByteSource::inMemory(nullptr, 0);
  if (!readFoundFile(scanner, file, &bytes)) return;
  bool isGzip = false;
  std::uint32_t size = 0;
  readGzipFacts(bytes, &isGzip, &size);
  if (!isGzip) {
    logMessage("%s is not a GZ file\n", name);
    scanner.record.status(FileStatus::Damaged);
    return;
  }
  if (size > scanner.table.rules().largestGzipContent) scanner.record.status(FileStatus::TooLarge);
  if (size > scanner.table.rules().largestGzipContent || !scanner.buffer.reserve(size)) return;
  unsigned char* data = scanner.buffer.data();
  bool whole = false;
  long got = size == 0 ? 0 : inflateGzip(bytes, data, size, &whole);
  file.close();
  if (got <= 0) {
    logMessage("Error reading %s ... skipping\n", name);
    scanner.record.status(FileStatus::Damaged);
    return;
  }
  if (!whole && keptWhole(scanner, name, static_cast<std::uint32_t>(got) < size)) return;
  // A stream cut short is identified with zeros behind what it delivered.
  if (static_cast<std::uint32_t>(got) < size) std::memset(data + got, 0, size - got);
  identifyImage(scanner, size, ImageSource{name, Container::Gzip, ".gz", nullptr, &file.identity});
}
