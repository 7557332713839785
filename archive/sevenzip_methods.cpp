// The method ids of 7z coders, their names for messages, which of them
// libarchive decodes, and the memory each main coder takes.
#include "archive/sevenzip_methods.h"

#include <lzma.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "archive/sevenzip_limits.h"

namespace {

// Gives each 7z coder id a name for messages and two flags: whether libarchive may start a folder
// with it, and whether libarchive puts it behind LZMA or LZMA2. findMethod looks an id up in that
// table, and the predicates and sevenZipUnsupported answer from the entry it finds. The memory
// judgement works out a main coder's need from its properties (liblzma's own figure for LZMA and
// LZMA2) and compares it with sevenZipCoderMemoryLimit.
struct Method {
  std::uint64_t id;
  const char* name;
  bool main;    // a coder libarchive starts a folder with
  bool filter;  // a filter libarchive puts behind LZMA or LZMA2
};

// Entries with both flags false are here only so that messages can name them; they count as
// neither main coder nor filter. The short filter ids 0x04 to 0x0B are among them, unlike the long
// ids of the same filters.
const Method methods[] = {
    {sevenZipCopyId, "Copy", true, false}, {sevenZipLzmaId, "LZMA", true, false},
    {sevenZipLzma2Id, "LZMA2", true, false}, {sevenZipPpmdId, "PPMd", true, false},
    {sevenZipBzip2Id, "BZip2", true, false}, {sevenZipDeflateId, "Deflate", true, false},
    {sevenZipBcjId, "BCJ", false, true}, {sevenZipBcj2Id, "BCJ2", false, false},
    {0x03030205, "PPC", false, true}, {0x03030401, "IA64", false, true},
    {0x03030501, "ARM", false, true}, {0x03030701, "ARMT", false, true},
    {0x03030805, "SPARC", false, true}, {sevenZipDeltaId, "Delta", false, true},
    {0x040109, "Deflate64", false, false}, {0x04, "BCJ", false, false},
    {0x05, "PPC", false, false}, {0x06, "IA64", false, false},
    {0x07, "ARM", false, false}, {0x08, "ARMT", false, false},
    {0x09, "SPARC", false, false}, {0x0A, "ARM64", false, false},
    {0x0B, "RISCV", false, false}, {0x020302, "Swap2", false, false},
    {0x020304, "Swap4", false, false}, {0x040301, "Rar1", false, false},
    {0x040302, "Rar2", false, false}, {0x040303, "Rar3", false, false},
    {0x040305, "Rar5", false, false}, {0x04F71101, "ZSTD", false, false},
    {0x04F71102, "Brotli", false, false}, {0x04F71104, "LZ4", false, false},
    {0x06F10701, "7zAES", false, false},
};

const Method* findMethod(const SevenZipCoder& coder) {
  // More than 8 bytes of id means no known method, so the table is not searched at all.
  if (coder.idSize > 8) return nullptr;
  for (const Method& m : methods) {
    if (m.id == coder.id) return &m;
  }
  return nullptr;
}

}  // namespace

bool sevenZipIsEncryption(const SevenZipCoder& coder) {
  // Tested by id rather than through the table, because only 7zAES has an entry there.
  return coder.idSize <= 8 && (coder.id == 0x06F10701 || coder.id == 0x06F10101 || coder.id == 0x06F10303);
}

bool sevenZipIsMainCoder(const SevenZipCoder& coder) {
  const Method* m = findMethod(coder);
  return m != nullptr && m->main;
}

bool sevenZipIsLzmaFilter(const SevenZipCoder& coder) {
  const Method* m = findMethod(coder);
  return m != nullptr && m->filter;
}

SevenZipStatus sevenZipUnsupported(const SevenZipFolder& f, const SevenZipCoder* only, SevenZipProblem* problem) {
  std::string text;
  for (const SevenZipCoder& coder : f.coders) {
    // `only` is compared by address, so it must point into f.coders; any other pointer leaves the
    // text empty.
    if (only != nullptr && &coder != only) continue;
    if (!text.empty()) text += '+';
    const Method* m = findMethod(coder);
    char unknown[24];
    // An unknown coder is named by its id in hex; for example, id 0x1234 gives "method 1234". The
    // 24 bytes hold the seven letters of the prefix, 16 hex digits and the zero byte.
    std::snprintf(unknown, sizeof unknown, "method %llX", static_cast<unsigned long long>(coder.id));
    text += m != nullptr ? m->name : unknown;
  }
  // The joined text is cut to the size of problem->method.
  std::snprintf(problem->method, sizeof problem->method, "%s", text.c_str());
  problem->message = "Unsupported compression method";
  return SevenZipStatus::Unsupported;
}

SevenZipStatus sevenZipFailed(SevenZipProblem* problem, SevenZipStatus status, const char* message) {
  problem->message = message;
  return status;
}

SevenZipStatus sevenZipJudgeCoderMemory(const SevenZipCoder& coder, SevenZipProblem* problem) {
  // need stays 0 for Copy, Deflate and every filter, so those always pass the limit.
  std::uint64_t need = 0;
  if (coder.id == sevenZipLzmaId || coder.id == sevenZipLzma2Id) {
    need = sevenZipLzmaMemory(coder);
    if (need == 0) return sevenZipFailed(problem, SevenZipStatus::Damaged, "Bad LZMA properties");
  } else if (coder.id == sevenZipPpmdId) {
    const std::vector<unsigned char>& p = coder.properties;
    // Byte 0 is the model order (2 to 64), and bytes 1 to 4 are the model size, least significant
    // first. For example, 06 00 00 00 04 gives 0x04000000, which is 64 MiB and within the 65 MiB
    // limit.
    if (p.size() < 5 || p[0] < 2 || p[0] > 64) return sevenZipFailed(problem, SevenZipStatus::Damaged, "Bad PPMd properties");
    need = p[1] | (p[2] << 8) | (p[3] << 16) | (std::uint64_t{p[4]} << 24);
  } else if (coder.id == sevenZipBzip2Id) {
    need = 4u << 20;  // its largest block's tables
  }
  // The limit is 64 MiB of dictionary or model plus 1 MiB for the coder's own tables.
  if (need > sevenZipCoderMemoryLimit) return sevenZipFailed(problem, SevenZipStatus::TooMuchMemory, "Dictionary or model too large");
  return SevenZipStatus::Ok;
}

std::uint64_t sevenZipLzmaMemory(const SevenZipCoder& coder) {
  lzma_filter filters[2] = {};
  filters[0].id = coder.id == sevenZipLzma2Id ? LZMA_FILTER_LZMA2 : LZMA_FILTER_LZMA1;
  // LZMA_VLI_UNKNOWN ends the filter chain, as liblzma requires.
  filters[1].id = LZMA_VLI_UNKNOWN;
  const std::vector<unsigned char>& p = coder.properties;
  // lzma_properties_decode allocates filters[0].options with the default allocator (nullptr),
  // which is why free releases it below.
  if (lzma_properties_decode(&filters[0], nullptr, p.data(), p.size()) != LZMA_OK) return 0;
  std::uint64_t need = lzma_raw_decoder_memusage(filters);
  std::free(filters[0].options);
  // lzma_raw_decoder_memusage gives UINT64_MAX for options it rejects; mapping that to 0 makes the
  // caller report Damaged properties.
  return need == UINT64_MAX ? 0 : need;
}
