// libarchive reading a 7z archive through our callbacks. Where its data
// decoding stands is followed here, so that the extraction can tell what
// skipping would cost: libarchive skips the members of the folders before
// the first one it decodes without decoding anything, and decodes every
// member it skips after that.
#include "archive/sevenzip_pass.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/file_bytes.h"

namespace {

constexpr std::uint64_t startHeaderBytes = 32;

la_ssize_t readInput(struct archive*, void* data, const void** buffer) {
  auto* pass = static_cast<SevenZipPass*>(data);
  const SevenZipArchive* a = pass->source;
  *buffer = nullptr;
  if (pass->position >= a->size) return 0;
  std::uint64_t left = a->size - pass->position;
  if (a->bytes != nullptr) {  // all that is left, in one piece: nothing is copied
    *buffer = a->bytes + pass->position;
    pass->position = a->size;
    return static_cast<la_ssize_t>(left);
  }
  std::size_t count = left < sizeof pass->block ? static_cast<std::size_t>(left) : sizeof pass->block;
  // libarchive wants the start header alone and then jumps to the header
  // at the end: a full block there would be read for nothing.
  if (pass->position < startHeaderBytes) count = std::min<std::size_t>(count, startHeaderBytes - pass->position);
  if (!seekToOffset(a->file, pass->position) || !readExactly(a->file, pass->block, count)) return ARCHIVE_FATAL;
  pass->position += count;
  *buffer = pass->block;
  return static_cast<la_ssize_t>(count);
}

la_int64_t seekInput(struct archive*, void* data, la_int64_t offset, int whence) {
  auto* pass = static_cast<SevenZipPass*>(data);
  la_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<la_int64_t>(pass->position)
                                                                 : static_cast<la_int64_t>(pass->source->size);
  if ((offset < 0 && -offset > base) || (offset > 0 && offset > static_cast<la_int64_t>(pass->source->size) - base)) {
    return ARCHIVE_FATAL;
  }
  pass->position = static_cast<std::uint64_t>(base + offset);
  return static_cast<la_int64_t>(pass->position);
}

la_int64_t skipInput(struct archive*, void* data, la_int64_t request) {
  auto* pass = static_cast<SevenZipPass*>(data);
  std::uint64_t left = pass->source->size - pass->position;
  std::uint64_t skipped = request < 0 ? 0 : static_cast<std::uint64_t>(request) < left ? request : left;
  pass->position += skipped;
  return static_cast<la_int64_t>(skipped);
}

SevenZipStatus broke(SevenZipPass* pass, SevenZipProblem* problem, const char* message) {
  pass->broken = true;
  problem->message = message;
  return archive_errno(pass->handle) == ENOMEM ? SevenZipStatus::NoMemory : SevenZipStatus::Damaged;
}

// A member's data passed over: decoded when the pass has begun decoding,
// and always when it is a link (libarchive reads a link's target as it
// gives its header).
void passOver(SevenZipPass* pass, std::size_t index) {
  const SevenZipLayout& layout = pass->source->layout;
  const SevenZipMember& m = layout.members[index];
  if (!m.hasData || (!pass->started && !m.link)) return;
  pass->started = true;
  pass->folder = layout.places[index].folder;
  pass->offset = layout.places[index].offset + m.size;
}

}  // namespace

bool startSevenZipPass(SevenZipPass* pass, SevenZipArchive* source, bool* outOfMemory) {
  pass->source = source;
  pass->handle = archive_read_new();
  *outOfMemory = pass->handle == nullptr;
  if (pass->handle == nullptr) return false;
  struct archive* a = pass->handle;
  bool ready = archive_read_support_format_7zip(a) == ARCHIVE_OK && archive_read_set_callback_data(a, pass) == ARCHIVE_OK &&
               archive_read_set_read_callback(a, readInput) == ARCHIVE_OK &&
               archive_read_set_seek_callback(a, seekInput) == ARCHIVE_OK &&
               archive_read_set_skip_callback(a, skipInput) == ARCHIVE_OK && archive_read_open1(a) == ARCHIVE_OK;
  *outOfMemory = !ready && archive_errno(a) == ENOMEM;
  return ready;
}

void endSevenZipPass(SevenZipPass* pass) {
  if (pass->handle != nullptr) archive_read_free(pass->handle);
  pass->handle = nullptr;
}

SevenZipStatus advanceSevenZipPass(SevenZipPass* pass, std::size_t index, SevenZipProblem* problem) {
  const SevenZipLayout& layout = pass->source->layout;
  while (pass->nextEntry <= index) {
    struct archive_entry* entry = nullptr;
    int r = archive_read_next_header(pass->handle, &entry);
    if (r == ARCHIVE_EOF) return broke(pass, problem, "Fewer members than listed");
    if (r < ARCHIVE_WARN) return broke(pass, problem, "Data error");
    std::size_t at = pass->nextEntry++;
    const SevenZipMember& m = layout.members[at];
    if (at < index) {
      passOver(pass, at);
    } else if (archive_entry_size(entry) != static_cast<la_int64_t>(m.size)) {
      // The pass can go on: the next header skips this member's data.
      problem->message = "Member differs from its listing";
      return SevenZipStatus::Damaged;
    }
  }
  return SevenZipStatus::Ok;
}

SevenZipStatus readSevenZipMemberData(SevenZipPass* pass, std::size_t index, unsigned char* dest,
                                      SevenZipProblem* problem) {
  const SevenZipLayout& layout = pass->source->layout;
  const std::uint64_t size = layout.members[index].size;
  pass->started = true;
  pass->folder = layout.places[index].folder;
  pass->offset = layout.places[index].offset;
  std::uint64_t got = 0;
  bool crcWrong = false;
  for (;;) {
    const void* piece = nullptr;
    std::size_t length = 0;
    la_int64_t at = 0;
    int r = archive_read_data_block(pass->handle, &piece, &length, &at);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) return broke(pass, problem, "Data error");
    crcWrong = crcWrong || r == ARCHIVE_WARN;  // libarchive's word for a CRC that does not match
    if (at < 0 || static_cast<std::uint64_t>(at) != got || length > size - got) return broke(pass, problem, "Data error");
    if (length > 0) std::memcpy(dest + got, piece, length);
    got += length;
  }
  pass->offset += got;
  if (got != size) return broke(pass, problem, "Member data cut short");
  if (crcWrong) {
    problem->message = "CRC error";
    return SevenZipStatus::CrcMismatch;
  }
  return SevenZipStatus::Ok;
}
