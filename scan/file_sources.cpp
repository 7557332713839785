#include "scan/file_sources.h"

#include <cstring>
#include <zlib.h>

#include "core/ascii.h"
#include "core/file_bytes.h"
#include "core/file_names.h"
#include "core/log.h"
#include "core/text.h"
#include "platform/platform.h"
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

// Reads the gzip magic and the trailer's ISIZE. False when the file cannot
// be opened; *isGzip tells whether the magic is there. A file with the
// magic but too short for a trailer gets the size 0, which reads nothing.
bool readGzipFacts(const char* name, bool* isGzip, std::uint32_t* size) {
  FILE* file = openFile(name, "rb");
  if (file == nullptr) return false;
  unsigned char bytes[4];
  *isGzip = std::fread(bytes, 1, 2, file) == 2 && bytes[0] == 0x1f && bytes[1] == 0x8b;
  *size = 0;
  if (*isGzip && std::fseek(file, -4, SEEK_END) == 0 && std::ftell(file) >= 6 &&
      std::fread(bytes, 1, 4, file) == 4) {
    *size = readLe32(bytes);
  }
  std::fclose(file);
  return true;
}

// zlib's gzopen takes the name in the ANSI code page on Windows: the file
// is opened through the platform layer and handed over as a descriptor,
// which gzclose closes.
gzFile openGzip(const char* name) {
  int descriptor = openReadDescriptor(name);
  if (descriptor < 0) return nullptr;
  gzFile gz = gzdopen(descriptor, "rb");
  if (gz == nullptr) closeDescriptor(descriptor);
  return gz;
}

}  // namespace

void loadPlainFile(Scanner& scanner, const char* name, std::uint32_t size) {
  if (!hasExtension(scanner.config.imageExtension.c_str(), name)) return;
  // Identification refuses anything this large before looking at a byte, so
  // it is reported the same way without reading (and buffering) it all.
  if (size > scanner.table.rules().largestCandidate) {
    logMessage("Unrecognized image size in %s\n", name);
    return;
  }
  if (!scanner.buffer.reserve(size)) return;
  FILE* file = openFile(name, "rb");
  if (file == nullptr) {
    logMessage("Cannot open %s\n", name);
    return;
  }
  unsigned char* data = scanner.buffer.data();
  std::size_t got = std::fread(data, 1, size, file);
  std::fclose(file);
  // A file that shrank since the directory was read is identified with
  // zeros behind what is left, never with an older image's bytes.
  if (got < size) std::memset(data + got, 0, size - got);
  char extension[8];
  plainExtension(name, extension);
  identifyImage(scanner, size, ImageSource{name, Container::Plain, extension, nullptr});
}

void loadGzipFile(Scanner& scanner, const char* name) {
  bool isGzip = false;
  std::uint32_t size = 0;
  if (!readGzipFacts(name, &isGzip, &size)) return;
  if (!isGzip) {
    logMessage("%s is not a GZ file\n", name);
    return;
  }
  if (size > scanner.table.rules().largestGzipContent) return;
  gzFile gz = openGzip(name);
  if (gz == nullptr) {
    logMessage("Error reading %s ... skipping\n", name);
    return;
  }
  if (!scanner.buffer.reserve(size)) {
    gzclose(gz);
    return;
  }
  unsigned char* data = scanner.buffer.data();
  int got = size == 0 ? 0 : gzread(gz, data, size);
  gzclose(gz);
  if (got <= 0) {
    logMessage("Error reading %s ... skipping\n", name);
    return;
  }
  // A stream cut short or damaged part way is identified with zeros behind
  // what it delivered.
  if (std::uint32_t(got) < size) std::memset(data + got, 0, size - got);
  identifyImage(scanner, size, ImageSource{name, Container::Gzip, ".gz", nullptr});
}
