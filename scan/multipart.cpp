#include "scan/multipart.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/ascii.h"
#include "core/file_names.h"
#include "core/log.h"
#include "core/text.h"
#include "platform/platform.h"

namespace {

constexpr std::size_t partHeaderSize = 512;

std::uint64_t partSize(const char* name) {
  DirEntry entry;
  if (!findEntry(name, &entry) || entry.isDirectory) return 0;
  return entry.size;
}

// Appends the whole KiB of one part at `total`; a remainder of exactly 512
// bytes is a header at the start of the part and is passed over.
std::size_t appendPart(ImageBuffer& buffer, FILE* part, std::uint64_t size, std::size_t total) {
  if (size <= partHeaderSize) return total;
  std::uint64_t remainder = size % 1024;
  if (remainder == partHeaderSize) {
    unsigned char header[partHeaderSize];
    if (std::fread(header, 1, sizeof header, part) != sizeof header) return total;
  }
  std::size_t room = buffer.capacity() + imageBufferSpare;
  if (total >= room) return total;
  std::size_t wanted = size - remainder > room - total ? room - total : static_cast<std::size_t>(size - remainder);
  return total + std::fread(buffer.data() + total, 1, wanted, part);
}

void writeJoinedFile(const ImageBuffer& buffer, const char* name, bool letterScheme, std::size_t total) {
  char joined[520];
  copyText(joined, sizeof joined, name);
  std::size_t cut = cutAtLastDot(joined);
  if (letterScheme && cut > 0) --cut;  // the part letter goes as well
  joined[cut] = '\0';
  appendText(joined, sizeof joined, ".smd");
  FILE* file = openFile(joined, "wb");
  if (file == nullptr) return;  // the joined image is still identified
  std::fwrite(buffer.data(), 1, total, file);
  std::fclose(file);
}

}  // namespace

std::size_t joinMultipart(ImageBuffer& buffer, const char* name, std::size_t size) {
  bool letterScheme = containsText(name, "A.078") || containsText(name, "a.078");
  if (letterScheme ? !(asciiUpper(name[0]) == 'S' && asciiUpper(name[1]) == 'F') : !containsText(name, ".1")) return size;
  char work[512];
  if (!copyText(work, sizeof work, name)) return size;
  std::size_t length = std::strlen(work);
  std::size_t advanced = letterScheme ? length - 5 : length - 1;  // "A.078" makes length >= 5

  std::size_t total = size;
  bool found = false;
  // The advanced character stops short of 255, so the name never wraps
  // into a terminator.
  while (static_cast<unsigned char>(work[advanced]) < 255) {
    ++work[advanced];
    FILE* part = openFile(work, "rb");
    if (part == nullptr) break;
    if (!found) logMessage("Scanning Multipart file %s\n", work);
    found = true;
    std::uint64_t bytes = partSize(work);
    // Straight to the console: neither logged nor silenced by quiet.
    char length[48];
    formatText(length, sizeof length, "len: %llu\n", static_cast<unsigned long long>(bytes));
    writeToConsole(length);
    total = appendPart(buffer, part, bytes, total);
    std::fclose(part);
  }
  if (!found) return size;
  writeJoinedFile(buffer, name, letterScheme, total);
  return total;
}
