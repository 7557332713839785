// libFuzzer target for the 7z reader: the input is opened from memory,
// listed, and every member with data extracted in one pass with the image
// size limit the program uses. A second reading gets the input with its
// start header's two CRCs made right (when it has one), so that mutations
// of the header reach the parser instead of stopping at the CRC check; a
// third reads that from a FILE*. No crash, hang, out-of-bounds access or
// unbounded allocation; each wanted member is taken once, in order; a
// failure hands over no data, and delivered data match their CRC.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "archive/sevenzip_reader.h"

namespace {

constexpr std::uint64_t imageLimit = (8u << 20) + 128;

struct Taken {
  const SevenZipArchive* archive = nullptr;
  std::size_t next = 0;  // members before this one were taken or passed
};

bool wantsEvery(void*, std::size_t, const SevenZipMember&) { return true; }

void check(void* context, std::size_t index, SevenZipStatus status, const unsigned char* data,
           const SevenZipProblem& problem) {
  auto* taken = static_cast<Taken*>(context);
  if (index < taken->next) __builtin_trap();
  taken->next = index + 1;
  const SevenZipMember& m = sevenZipMember(taken->archive, index);
  if ((status == SevenZipStatus::Ok) != (data != nullptr) || (status != SevenZipStatus::Ok && problem.message == nullptr)) {
    __builtin_trap();
  }
  if (data != nullptr && m.hasCrc && crc32(0L, data, static_cast<uInt>(m.size)) != m.crc) __builtin_trap();
}

void readAll(SevenZipArchive* archive) {
  std::size_t names = 0;
  for (std::size_t i = 0; i < sevenZipMemberCount(archive); ++i) names += std::strlen(sevenZipMember(archive, i).name);
  (void)names;
  Taken taken;
  taken.archive = archive;
  SevenZipMemberSink sink;
  sink.context = &taken;
  sink.wants = wantsEvery;
  sink.take = check;
  sevenZipExtractMembers(archive, imageLimit, sink);
}

void readMemory(const std::string& bytes) {
  SevenZipArchive* archive = nullptr;
  SevenZipProblem problem;
  SevenZipStatus status = sevenZipOpenMemory(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                             &archive, &problem);
  if ((status == SevenZipStatus::Ok) != (archive != nullptr)) __builtin_trap();
  if (archive != nullptr) readAll(archive);
  sevenZipClose(archive);
}

void readFile(std::string bytes) {
  FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
  if (file == nullptr) return;
  SevenZipArchive* archive = nullptr;
  if (sevenZipOpenFile(file, &archive, nullptr) == SevenZipStatus::Ok) readAll(archive);
  sevenZipClose(archive);
  std::fclose(file);
}

void putLe32(std::string* b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<char>(v >> (8 * i));
}

std::uint64_t le64(const std::string& b, std::size_t at) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

// The header's CRC where the header lies within the input, then the start
// header's own.
bool fixCrcs(std::string* b) {
  if (b->size() < 32) return false;
  std::uint64_t offset = le64(*b, 12);
  std::uint64_t size = le64(*b, 20);
  if (offset <= b->size() - 32 && size <= b->size() - 32 - offset) {
    const auto* header = reinterpret_cast<const Bytef*>(b->data() + 32 + offset);
    putLe32(b, 28, static_cast<std::uint32_t>(crc32(0L, header, static_cast<uInt>(size))));
  }
  putLe32(b, 8, static_cast<std::uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(b->data() + 12), 20)));
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  readMemory(bytes);
  if (fixCrcs(&bytes)) {
    readMemory(bytes);
    readFile(bytes);
  }
  return 0;
}
