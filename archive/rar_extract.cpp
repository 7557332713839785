// Extraction of one member: the members are scanned in archive order; in a
// solid archive every member up to the wanted one goes through the decoder,
// so the wanted one starts with the window and tables its predecessors left.
#include <cstdlib>
#include <cstring>

#include "archive/rar20_decoder.h"
#include "archive/rar_archive.h"
#include "archive/rar_reader.h"

bool rarUnsupportedVersion = false;

namespace {

// The program's one decoder state (about 20 KB), kept out of the stack.
Rar20Decoder decoder;

constexpr std::size_t nameCompareLimit = 512;

unsigned char foldNameByte(unsigned char c) {
  if (c == '\\' || c == '/') return '_';
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 'A');
  return c;
}

// Stored members of versions 13 to 20 are copied. Compressed members are
// decoded only at version 20: older ones use an earlier algorithm that the
// 2.0 method would turn into wrong bytes while reporting success.
bool versionSupported(const RarFileHeader& h) {
  if (h.method == rarStoredMethod) return h.unpackVersion >= 13 && h.unpackVersion <= 20;
  return h.unpackVersion == 20;
}

std::uint32_t readFromArchive(void* context, unsigned char* dst, std::uint32_t count) {
  return readPackedData(static_cast<RarArchive*>(context), dst, count);
}

// Processes one member that the extraction must go through. output is
// nullptr for members before the wanted one.
bool processMember(RarArchive* a, unsigned char* window, RarOutput* output) {
  if (!versionSupported(a->header)) {
    rarUnsupportedVersion = true;
    return false;
  }
  if (a->header.method == rarStoredMethod) {
    if (output == nullptr) return true;  // passed over by its size, never read
    if (!startPackedData(a)) return true;  // nothing delivered
    output->delivered = readPackedData(a, output->data, output->size);
    return true;
  }
  if (!startPackedData(a)) a->packedLeft = 0;
  RarPackedSource source = {};
  source.read = readFromArchive;
  source.context = a;
  unpackMember(&decoder, window, a->header.flags, a->header.unpackedSize, output, source);
  return true;
}

// Scans to the wanted member and extracts it into *output (allocated here).
bool extractFrom(RarArchive* a, unsigned char* window, const char* memberName,
                 std::uint32_t maxSize, RarOutput* output) {
  bool solid = (a->mainFlags & rarSolidArchive) != 0;
  while (readNextFileBlock(a)) {
    bool wanted = memberNamesMatch(memberName, a->name);
    if (!wanted) {
      if (solid && !processMember(a, window, nullptr)) return false;
      continue;
    }
    if (!versionSupported(a->header)) {
      rarUnsupportedVersion = true;
      return false;
    }
    std::uint32_t size = a->header.unpackedSize;
    if (size > maxSize) return false;
    output->data = static_cast<unsigned char*>(std::malloc(size > 0 ? size : 1));
    if (output->data == nullptr) return false;
    output->size = size;
    output->delivered = 0;
    return processMember(a, window, output);
  }
  return false;
}

}  // namespace

bool memberNamesMatch(const char* wanted, const char* name) {
  for (std::size_t i = 0; i < nameCompareLimit; ++i) {
    unsigned char a = foldNameByte(static_cast<unsigned char>(wanted[i]));
    unsigned char b = foldNameByte(static_cast<unsigned char>(name[i]));
    if (a != b) return false;
    if (a == '\0') return true;
  }
  return true;
}

bool rarExtractMember(const char* path, const char* memberName, std::uint32_t maxSize,
                      unsigned char** data, std::uint32_t* delivered) {
  *data = nullptr;
  *delivered = 0;
  RarArchive archive;
  if (!openRarArchive(&archive, path)) return false;
  // Fresh zeroed memory: the reset below need not clear it again.
  auto* window = static_cast<unsigned char*>(std::calloc(1, rarWindowSize));
  if (window == nullptr) {
    closeRarArchive(&archive);
    return false;
  }
  // Every call starts from one defined state, so a member that claims to
  // continue a solid stream but comes first decodes the same way each time.
  resetDecoder(&decoder, window, true);
  RarOutput output;
  bool ok = extractFrom(&archive, window, memberName, maxSize, &output);
  std::free(window);
  closeRarArchive(&archive);
  if (!ok) {
    std::free(output.data);
    return false;
  }
  *data = output.data;
  *delivered = output.delivered;
  return true;
}
