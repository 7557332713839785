// The 7z adapter: our reading of the start header, libarchive for the rest,
// fed through callbacks over the caller's bytes.
#include "archive/libarchive_7z.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/crc32.h"

namespace {

const unsigned char signature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
constexpr std::uint64_t startHeaderSize = 32;

// The names of 7z method ids, for what libarchive cannot decode.
struct Method {
  unsigned long id;
  const char* name;
};

const Method methods[] = {
    {0x00, "Copy"},        {0x030101, "LZMA"},      {0x21, "LZMA2"},       {0x030401, "PPMd"},
    {0x040202, "BZip2"},   {0x040108, "Deflate"},   {0x040109, "Deflate64"}, {0x03030103, "BCJ"},
    {0x0303011B, "BCJ2"},  {0x03030205, "PPC"},     {0x03030401, "IA64"},  {0x03030501, "ARM"},
    {0x03030701, "ARMT"},  {0x03030805, "SPARC"},   {0x03, "Delta"},       {0x04, "BCJ"},
    {0x05, "PPC"},         {0x06, "IA64"},          {0x07, "ARM"},         {0x08, "ARMT"},
    {0x09, "SPARC"},       {0x0A, "ARM64"},         {0x0B, "RISCV"},       {0x020302, "Swap2"},
    {0x020304, "Swap4"},   {0x040301, "Rar1"},      {0x040302, "Rar2"},    {0x040303, "Rar3"},
    {0x040305, "Rar5"},    {0x04F71101, "ZSTD"},    {0x04F71102, "Brotli"}, {0x04F71104, "LZ4"},
    {0x06F10701, "7zAES"},
};

std::string methodName(unsigned long id) {
  for (const Method& m : methods) {
    if (m.id == id) return m.name;
  }
  char unknown[32];
  std::snprintf(unknown, sizeof unknown, "method %lX", id);
  return unknown;
}

// The hexadecimal id that follows `after` in libarchive's message, if any.
bool idAfter(const char* said, const char* after, unsigned long* id, const char** rest = nullptr) {
  const char* at = std::strstr(said, after);
  if (at == nullptr) return false;
  char* end = nullptr;
  *id = std::strtoul(at + std::strlen(after), &end, 16);
  if (rest != nullptr) *rest = end;
  return end != at + std::strlen(after);
}

ArchiveProblem problemOf(ArchiveStatus status, std::string text) {
  ArchiveProblem p;
  p.status = status;
  p.text = std::move(text);
  return p;
}

// What libarchive's 7z reader says it cannot decode, as the method's name;
// empty when the message is about something else.
std::string unsupportedMethod(const char* said) {
  unsigned long id = 0;
  unsigned long main = 0;
  const char* rest = nullptr;
  if (idAfter(said, "Unsupported filter ", &id, &rest) && idAfter(rest, " for ", &main)) {
    return methodName(main) + "+" + methodName(id);
  }
  if (idAfter(said, "Unknown codec ID: ", &id) || idAfter(said, "Unexpected codec ID: ", &id)) return methodName(id);
  if (std::strstr(said, "with many filters") != nullptr) return "several filters";
  if (std::strstr(said, "form of BCJ2") != nullptr) return "BCJ2";
  for (const char* codec : {"LZMA", "BZ2", "ZSTD", "DEFLATE"}) {
    if (std::strncmp(said, codec, std::strlen(codec)) == 0 && std::strstr(said, " codec is unsupported") != nullptr) {
      return std::strcmp(codec, "BZ2") == 0 ? "BZip2" : std::strcmp(codec, "DEFLATE") == 0 ? "Deflate" : codec;
    }
  }
  return "";
}

// The caller's bytes as libarchive reads them: handed over where they lie
// in memory, or a block at a time from a file.
struct Cursor {
  const ByteSource* source = nullptr;
  std::uint64_t position = 0;
  bool failed = false;  // a read of the file failed
  unsigned char block[65536];
};

la_ssize_t readInput(struct archive*, void* data, const void** buffer) {
  auto* c = static_cast<Cursor*>(data);
  *buffer = nullptr;
  const std::uint64_t size = c->source->size();
  if (c->position >= size) return 0;
  const std::uint64_t left = size - c->position;
  if (const unsigned char* memory = c->source->memory(c->position)) {
    *buffer = memory;
    c->position = size;
    return static_cast<la_ssize_t>(left);
  }
  std::size_t count = left < sizeof c->block ? static_cast<std::size_t>(left) : sizeof c->block;
  // libarchive wants the start header alone and then jumps to the header
  // at the end: a full block there would be read for nothing.
  if (c->position < startHeaderSize) count = static_cast<std::size_t>(startHeaderSize - c->position);
  if (!c->source->readExactly(c->position, c->block, count)) {
    c->failed = true;
    return ARCHIVE_FATAL;
  }
  c->position += count;
  *buffer = c->block;
  return static_cast<la_ssize_t>(count);
}

la_int64_t skipInput(struct archive*, void* data, la_int64_t request) {
  auto* c = static_cast<Cursor*>(data);
  const std::uint64_t left = c->source->size() - c->position;
  const std::uint64_t skipped = request < 0 ? 0 : static_cast<std::uint64_t>(request) < left ? request : left;
  c->position += skipped;
  return static_cast<la_int64_t>(skipped);
}

la_int64_t seekInput(struct archive*, void* data, la_int64_t offset, int whence) {
  auto* c = static_cast<Cursor*>(data);
  const auto size = static_cast<la_int64_t>(c->source->size());
  const la_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<la_int64_t>(c->position) : size;
  if ((offset < 0 && -offset > base) || (offset > 0 && offset > size - base)) return ARCHIVE_FATAL;
  c->position = static_cast<std::uint64_t>(base + offset);
  return static_cast<la_int64_t>(c->position);
}

std::uint32_t le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
}
std::uint64_t le64(const unsigned char* p) { return le32(p) | std::uint64_t{le32(p + 4)} << 32; }

// The start header: Ok with where the header it names ends, or why the
// archive cannot be read at all.
ArchiveProblem readStartHeader(const ByteSource& bytes, std::uint64_t* headerEnd) {
  unsigned char raw[startHeaderSize] = {};
  const std::uint64_t size = bytes.size();
  const std::size_t have = size < startHeaderSize ? static_cast<std::size_t>(size) : startHeaderSize;
  if (!bytes.readExactly(0, raw, have)) return problemOf(ArchiveStatus::Unreadable, "Reading start header");
  if (have < sizeof signature || std::memcmp(raw, signature, sizeof signature) != 0) {
    return problemOf(ArchiveStatus::Damaged, "Not a 7z archive");
  }
  if (have < startHeaderSize) return problemOf(ArchiveStatus::Incomplete, "Archive cut short");
  if (crc32Of(raw + 12, 20) != le32(raw + 8)) return problemOf(ArchiveStatus::Damaged, "Start header CRC error");
  const std::uint64_t offset = le64(raw + 12);
  const std::uint64_t length = le64(raw + 20);
  const std::uint64_t room = size - startHeaderSize;
  if (offset > room || length > room - offset) return problemOf(ArchiveStatus::Incomplete, "Archive cut short");
  *headerEnd = startHeaderSize + offset + length;
  return ArchiveProblem();
}

class Libarchive7z : public ArchiveReader {
 public:
  explicit Libarchive7z(const ByteSource& bytes) : bytes_(bytes) { list(); }
  ~Libarchive7z() override { endPass(); }

  const char* formatName() const override { return "7z"; }
  const std::vector<ArchiveMember>& members() const override { return members_; }
  bool complete() const override { return complete_; }
  const ArchiveProblem& problem() const override { return problem_; }
  void readMembers(std::uint64_t maxSize, ArchiveMemberSink& sink) override;

 private:
  void list();
  bool startPass();
  void endPass();
  ArchiveProblem libraryProblem(const char* what) const;
  ArchiveProblem refusal(std::size_t index, std::uint64_t maxSize) const;
  bool wantsNewPass(std::size_t index, const std::vector<bool>& read) const;
  ArchiveProblem reach(std::size_t index);
  ArchiveProblem readData(std::size_t index);

  ByteSource bytes_;
  std::vector<ArchiveMember> members_;
  std::vector<bool> links_;  // a symbolic link: its data is the target, never a file's
  bool complete_ = false;
  ArchiveProblem problem_;

  // The pass of readMembers.
  Cursor cursor_;
  struct archive* handle_ = nullptr;
  std::size_t nextEntry_ = 0;      // members whose header libarchive has given
  std::uint64_t decoded_ = 0;      // bytes of member data the pass has decoded
  bool broken_ = false;            // a call failed: the pass can go no further
  std::vector<unsigned char> data_;
};

bool Libarchive7z::startPass() {
  endPass();
  cursor_.source = &bytes_;
  cursor_.position = 0;
  cursor_.failed = false;
  nextEntry_ = 0;
  decoded_ = 0;
  broken_ = false;
  handle_ = archive_read_new();
  if (handle_ == nullptr) return false;
  struct archive* a = handle_;
  // The 7z format alone: an archive is never read as another it holds.
  return archive_read_support_format_7zip(a) == ARCHIVE_OK && archive_read_set_read_callback(a, readInput) == ARCHIVE_OK &&
         archive_read_set_skip_callback(a, skipInput) == ARCHIVE_OK &&
         archive_read_set_seek_callback(a, seekInput) == ARCHIVE_OK &&
         archive_read_set_callback_data(a, &cursor_) == ARCHIVE_OK && archive_read_open1(a) == ARCHIVE_OK;
}

void Libarchive7z::endPass() {
  if (handle_ != nullptr) archive_read_free(handle_);
  handle_ = nullptr;
}

// libarchive's words for what went wrong, with our status; an Unsupported
// problem is the method's name alone.
ArchiveProblem Libarchive7z::libraryProblem(const char* what) const {
  if (handle_ == nullptr) return problemOf(ArchiveStatus::NoMemory, "Out of memory");
  if (cursor_.failed) return problemOf(ArchiveStatus::Unreadable, "Reading the archive");
  const char* said = archive_error_string(handle_);
  if (said == nullptr) said = "";
  if (archive_errno(handle_) == ENOMEM) return problemOf(ArchiveStatus::NoMemory, std::string("Out of memory: ") + said);
  if (std::strstr(said, "ncrypt") != nullptr || std::strstr(said, "Crypto codec") != nullptr) {
    return problemOf(ArchiveStatus::Encrypted, std::strstr(said, "header") != nullptr ? "Encrypted headers" : "Encrypted data");
  }
  std::string method = unsupportedMethod(said);
  if (!method.empty()) return problemOf(ArchiveStatus::Unsupported, method);
  return problemOf(ArchiveStatus::Damaged, *said != '\0' ? std::string(what) + ": " + said : what);
}

void Libarchive7z::list() {
  std::uint64_t headerEnd = 0;
  problem_ = readStartHeader(bytes_, &headerEnd);
  if (!problem_.ok()) return;
  if (!startPass()) {
    problem_ = libraryProblem("Cannot read the header");
    endPass();
    return;
  }
  for (;;) {
    struct archive_entry* entry = nullptr;
    // libarchive ends the program when a name it cannot convert meets an
    // errno of ENOMEM left from an earlier failed allocation: clear it.
    errno = 0;
    const int r = archive_read_next_header(handle_, &entry);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) {
      problem_ = libraryProblem("Header error");
      break;
    }
    ArchiveMember m;
    const char* name = archive_entry_pathname_utf8(entry);
    if (name == nullptr) name = archive_entry_pathname(entry);
    m.name = name != nullptr ? name : "";
    const auto type = archive_entry_filetype(entry);
    m.folder = type == AE_IFDIR;
    if (m.folder && !m.name.empty() && m.name.back() == '/') m.name.pop_back();
    const bool link = type == AE_IFLNK;
    if (!m.folder && !link && archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0) {
      m.size = static_cast<std::uint64_t>(archive_entry_size(entry));
    }
    m.encrypted = archive_entry_is_data_encrypted(entry) != 0;
    members_.push_back(std::move(m));
    links_.push_back(link);
  }
  endPass();
  if (problem_.ok() && headerEnd != bytes_.size()) {
    problem_ = problemOf(ArchiveStatus::Damaged, "Bytes behind the archive's header");
    return;
  }
  complete_ = problem_.ok();
}

ArchiveProblem Libarchive7z::refusal(std::size_t index, std::uint64_t maxSize) const {
  const ArchiveMember& m = members_[index];
  if (m.encrypted) return problemOf(ArchiveStatus::Encrypted, "Encrypted data");
  if (links_[index]) return problemOf(ArchiveStatus::Unsupported, "a link");
  if (m.size > maxSize) return problemOf(ArchiveStatus::TooLarge, "Member too large");
  return ArchiveProblem();
}

// Whether reaching member `index` takes a new pass: the pass cannot go on,
// or is past it, or going on would decode more unwanted data before it
// than the pass has decoded so far. (In a solid block a new pass decodes
// the block again up to the member; in blocks of their own, as in a
// non-solid archive, it decodes nothing before it.)
bool Libarchive7z::wantsNewPass(std::size_t index, const std::vector<bool>& read) const {
  if (handle_ == nullptr || broken_ || nextEntry_ > index) return true;
  if (decoded_ == 0) return false;  // nothing decoded yet: libarchive skips without decoding
  std::uint64_t skipped = 0;
  for (std::size_t i = nextEntry_; i < index; ++i) {
    if (!read[i]) skipped += members_[i].size;
  }
  return skipped > decoded_;
}

// Moves the pass to member index, whose header becomes the current one.
ArchiveProblem Libarchive7z::reach(std::size_t index) {
  while (nextEntry_ <= index) {
    struct archive_entry* entry = nullptr;
    errno = 0;
    const int r = archive_read_next_header(handle_, &entry);
    if (r == ARCHIVE_EOF) {
      broken_ = true;
      return problemOf(ArchiveStatus::Damaged, "Fewer members than listed");
    }
    if (r < ARCHIVE_WARN) {
      broken_ = true;
      return libraryProblem("Data error");
    }
    const std::size_t at = nextEntry_++;
    if (at < index) {
      if (decoded_ > 0) decoded_ += members_[at].size;  // libarchive decoded it to skip it
    } else if (!links_[at] && archive_entry_size(entry) != static_cast<la_int64_t>(members_[at].size)) {
      return problemOf(ArchiveStatus::Damaged, "Member differs from its listing");
    }
  }
  return ArchiveProblem();
}

// Reads the current member's data: never more than its listed size, which
// refusal held to the caller's limit.
ArchiveProblem Libarchive7z::readData(std::size_t index) {
  const std::uint64_t size = members_[index].size;
  data_.clear();
  data_.reserve(static_cast<std::size_t>(size));
  bool crcWrong = false;
  for (;;) {
    const void* piece = nullptr;
    std::size_t length = 0;
    la_int64_t at = 0;
    const int r = archive_read_data_block(handle_, &piece, &length, &at);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) {
      broken_ = true;
      return libraryProblem("Data error");
    }
    // The 7z reader's one warning: the bytes fail their CRC-32.
    crcWrong = crcWrong || r == ARCHIVE_WARN;
    if (at < 0 || static_cast<std::uint64_t>(at) != data_.size() || length > size - data_.size()) {
      broken_ = true;
      return problemOf(ArchiveStatus::Damaged, "Member data out of place");
    }
    const auto* bytes = static_cast<const unsigned char*>(piece);
    data_.insert(data_.end(), bytes, bytes + length);
    decoded_ += length;
  }
  if (data_.size() != size) {
    broken_ = true;
    return problemOf(ArchiveStatus::Damaged, "Member data cut short");
  }
  if (crcWrong) return problemOf(ArchiveStatus::CrcMismatch, "CRC error");
  return ArchiveProblem();
}

void Libarchive7z::readMembers(std::uint64_t maxSize, ArchiveMemberSink& sink) {
  // What is wanted, and what is refused before decoding, is known first.
  const std::size_t count = members_.size();
  std::vector<bool> wanted(count, false);
  std::vector<bool> read(count, false);  // wanted and not refused
  std::vector<ArchiveProblem> refused(count);
  for (std::size_t i = 0; i < count; ++i) {
    wanted[i] = !members_[i].folder && sink.wants(i, members_[i]);
    if (wanted[i]) refused[i] = refusal(i, maxSize);
    read[i] = wanted[i] && refused[i].ok();
  }
  // A decoding error ends a pass, and the next wanted member is sought in a
  // new one (it may lie in another block). When two new passes in a row
  // fail before decoding anything, the rest is given up with the last
  // problem, so that a damaged block of many members is not read again
  // for each of them.
  int barren = 0;
  bool givenUp = false;
  ArchiveProblem last;
  for (std::size_t i = 0; i < count; ++i) {
    if (!wanted[i]) continue;
    ArchiveProblem result = refused[i];
    if (result.ok() && givenUp) result = last;
    if (result.ok() && wantsNewPass(i, read)) {
      if (handle_ != nullptr && broken_) barren = decoded_ == 0 ? barren + 1 : 0;
      givenUp = barren >= 2;
      if (givenUp) {
        result = last;
      } else if (!startPass()) {
        result = libraryProblem("Cannot start decoding");
        broken_ = true;
      }
    }
    if (result.ok()) result = reach(i);
    if (result.ok()) result = readData(i);
    if (!result.ok() && broken_ && !givenUp) last = result;
    // An empty member's bytes are not null: null means a refusal.
    static const unsigned char none = 0;
    const unsigned char* bytes = data_.empty() ? &none : data_.data();
    sink.take(i, members_[i], result.ok() ? bytes : nullptr, result);
  }
  endPass();
  data_.clear();
  data_.shrink_to_fit();
}

}  // namespace

bool hasSevenZipSignature(const ByteSource& bytes) {
  unsigned char first[sizeof signature] = {};
  return bytes.readExactly(0, first, sizeof first) && std::memcmp(first, signature, sizeof signature) == 0;
}

std::unique_ptr<ArchiveReader> openLibarchive7z(const ByteSource& bytes) {
  return std::unique_ptr<ArchiveReader>(new Libarchive7z(bytes));
}
