// Extraction of one member: the members are scanned in archive order; in a
// solid archive every member up to the wanted one goes through the decoder,
// so the wanted one starts with the window and tables its predecessors left.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "archive/rar20_decoder.h"
#include "archive/rar_archive.h"
#include "archive/rar_reader.h"
#include "core/ascii.h"

namespace {

constexpr std::size_t nameCompareLimit = 512;

unsigned char foldNameByte(unsigned char c) {
  if (c == '\\' || c == '/') return '_';
  return static_cast<unsigned char>(asciiUpper(static_cast<char>(c)));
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

// Decodes one member whose version is supported. output is nullptr for
// members that are only gone through (those before the wanted one of a
// solid archive).
void processMember(RarArchive* a, Rar20Decoder* decoder, unsigned char* window, RarOutput* output) {
  if (a->header.method == rarStoredMethod) {
    if (output == nullptr) return;  // passed over by its size, never read
    startPackedData(a);
    output->delivered = readPackedData(a, output->data, output->size);
    return;
  }
  startPackedData(a);
  RarPackedSource source = {};
  source.read = readFromArchive;
  source.context = a;
  unpackMember(decoder, window, a->header.flags, a->header.unpackedSize, output, source);
}

// A new block of the current member's unpacked size for its bytes; false
// when the member is above maxSize or no memory can be had.
bool allocateOutput(const RarArchive& a, std::uint32_t maxSize, RarOutput* output) {
  std::uint32_t size = a.header.unpackedSize;
  if (size > maxSize) return false;
  output->data = static_cast<unsigned char*>(std::malloc(size > 0 ? size : 1));
  output->size = size;
  output->delivered = 0;
  return output->data != nullptr;
}

// Scans to the wanted member and extracts it into *output (allocated here).
RarMemberStatus extractFrom(RarArchive* a, Rar20Decoder* decoder, unsigned char* window, const char* memberName,
                            std::uint32_t maxSize, RarOutput* output) {
  bool solid = (a->mainFlags & rarSolidArchive) != 0;
  while (readNextFileBlock(a)) {
    bool wanted = memberNamesMatch(memberName, a->name);
    if (!wanted && !solid) continue;
    if (!versionSupported(a->header)) return RarMemberStatus::UnsupportedVersion;
    if (!wanted) {
      processMember(a, decoder, window, nullptr);
      continue;
    }
    if (!allocateOutput(*a, maxSize, output)) return RarMemberStatus::Failed;
    processMember(a, decoder, window, output);
    return RarMemberStatus::Extracted;
  }
  return RarMemberStatus::Failed;
}

// One pass over the archive for rarExtractMembers. `broken` is set once a
// member of a solid stream could not be decoded: no later member can be.
struct OnePass {
  RarArchive archive;
  Rar20Decoder* decoder = nullptr;
  unsigned char* window = nullptr;
  std::uint32_t maxSize = 0;
  bool solid = false;
  bool broken = false;
};

// Goes through a member nobody wants: a solid stream still has to decode it.
void passOver(OnePass* p) {
  if (!p->solid || p->broken) return;
  if (!versionSupported(p->archive.header)) {
    p->broken = true;
    return;
  }
  processMember(&p->archive, p->decoder, p->window, nullptr);
}

RarMemberStatus extractWanted(OnePass* p, RarOutput* output) {
  if (p->broken) return RarMemberStatus::UnsupportedVersion;
  if (!versionSupported(p->archive.header)) {
    p->broken = p->solid;
    return RarMemberStatus::UnsupportedVersion;
  }
  // Each member of a non-solid archive starts from the state a call of
  // rarExtractMember would give it, whatever its flags claim.
  if (!p->solid) resetDecoder(p->decoder, p->window);
  if (allocateOutput(p->archive, p->maxSize, output)) {
    processMember(&p->archive, p->decoder, p->window, output);
    return RarMemberStatus::Extracted;
  }
  std::free(output->data);
  output->data = nullptr;
  passOver(p);
  return RarMemberStatus::Failed;
}

// Walks the members; returns the position of the first one not reached.
std::size_t walkMembers(OnePass* p, std::size_t memberCount, const RarMemberSink& sink) {
  std::size_t index = 0;
  for (; index < memberCount && readNextFileBlock(&p->archive); ++index) {
    if (!sink.wants(sink.context, index)) {
      passOver(p);
      continue;
    }
    RarOutput output;
    RarMemberStatus status = extractWanted(p, &output);
    if (status != RarMemberStatus::Extracted) output = RarOutput();
    sink.take(sink.context, index, status, output.data, output.delivered);
  }
  return index;
}

// A decoder's state (about 40 KB) for one extraction, kept off the stack.
std::unique_ptr<Rar20Decoder> newDecoder() { return std::unique_ptr<Rar20Decoder>(new (std::nothrow) Rar20Decoder); }

}  // namespace

void rarExtractMembers(const ByteSource& source, std::size_t memberCount, std::uint32_t maxSize,
                       const RarMemberSink& sink) {
  OnePass pass;
  pass.maxSize = maxSize;
  std::size_t reached = 0;
  std::unique_ptr<Rar20Decoder> decoder = newDecoder();
  pass.decoder = decoder.get();
  bool open = decoder != nullptr && openRarArchive(&pass.archive, source);
  if (open) pass.window = static_cast<unsigned char*>(std::calloc(1, rarWindowSize));
  if (pass.window != nullptr) {
    pass.solid = (pass.archive.mainFlags & rarSolidArchive) != 0;
    resetDecoder(pass.decoder, pass.window, true);
    reached = walkMembers(&pass, memberCount, sink);
  }
  std::free(pass.window);
  for (std::size_t index = reached; index < memberCount; ++index) {
    if (sink.wants(sink.context, index)) sink.take(sink.context, index, RarMemberStatus::Failed, nullptr, 0);
  }
}

bool memberNamesMatch(const char* wanted, const char* name) {
  for (std::size_t i = 0; i < nameCompareLimit; ++i) {
    unsigned char a = foldNameByte(static_cast<unsigned char>(wanted[i]));
    unsigned char b = foldNameByte(static_cast<unsigned char>(name[i]));
    if (a != b) return false;
    if (a == '\0') return true;
  }
  return true;
}

RarMemberStatus rarExtractMember(const ByteSource& source, const char* memberName, std::uint32_t maxSize,
                                 unsigned char** data, std::uint32_t* delivered) {
  *data = nullptr;
  *delivered = 0;
  std::unique_ptr<Rar20Decoder> decoder = newDecoder();
  RarArchive archive;
  if (decoder == nullptr || !openRarArchive(&archive, source)) return RarMemberStatus::Failed;
  // Fresh zeroed memory: the reset below need not clear it again.
  auto* window = static_cast<unsigned char*>(std::calloc(1, rarWindowSize));
  if (window == nullptr) return RarMemberStatus::Failed;
  // Every call starts from one defined state, so a member that claims to
  // continue a solid stream but comes first decodes the same way each time.
  resetDecoder(decoder.get(), window, true);
  RarOutput output;
  RarMemberStatus status = extractFrom(&archive, decoder.get(), window, memberName, maxSize, &output);
  std::free(window);
  if (status != RarMemberStatus::Extracted) {
    std::free(output.data);
    return status;
  }
  *data = output.data;
  *delivered = output.delivered;
  return status;
}
