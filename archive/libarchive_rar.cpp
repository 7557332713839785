// The RAR adapter: our header walk for the listing, libarchive for the
// data, reading the volumes through callbacks over the caller's sources.
#include "archive/libarchive_rar.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <clocale>
#include <cstring>

#include "archive/rar_headers.h"
#include "core/crc32.h"

namespace {

// The PPMd model's memory that the reader lets libarchive take, as for 7z:
// far above what a RAR writer chooses for files of an image's size.
constexpr unsigned maxPpmdMegabytes = 64;

// One volume as libarchive reads it: its own position, and a block for
// reads from a file (in memory it is handed over where it lies).
struct VolumeCursor {
  const ByteSource* source = nullptr;
  std::uint64_t position = 0;
  unsigned char block[65536];
};

la_ssize_t readVolume(struct archive*, void* data, const void** buffer) {
  auto* v = static_cast<VolumeCursor*>(data);
  *buffer = nullptr;
  const std::uint64_t size = v->source->size();
  if (v->position >= size) return 0;
  const std::uint64_t left = size - v->position;
  if (const unsigned char* memory = v->source->memory(v->position)) {
    *buffer = memory;
    v->position = size;
    return static_cast<la_ssize_t>(left);
  }
  std::size_t count = left < sizeof v->block ? static_cast<std::size_t>(left) : sizeof v->block;
  count = v->source->read(v->position, v->block, count);
  if (count == 0) return ARCHIVE_FATAL;
  v->position += count;
  *buffer = v->block;
  return static_cast<la_ssize_t>(count);
}

la_int64_t skipVolume(struct archive*, void* data, la_int64_t request) {
  auto* v = static_cast<VolumeCursor*>(data);
  const std::uint64_t left = v->source->size() - v->position;
  const std::uint64_t skipped = request < 0 ? 0 : static_cast<std::uint64_t>(request) < left ? request : left;
  v->position += skipped;
  return static_cast<la_int64_t>(skipped);
}

la_int64_t seekVolume(struct archive*, void* data, la_int64_t offset, int whence) {
  auto* v = static_cast<VolumeCursor*>(data);
  const auto size = static_cast<la_int64_t>(v->source->size());
  const la_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<la_int64_t>(v->position) : size;
  if ((offset < 0 && -offset > base) || (offset > 0 && offset > size - base)) return ARCHIVE_FATAL;
  v->position = static_cast<std::uint64_t>(base + offset);
  return static_cast<la_int64_t>(v->position);
}

int switchVolume(struct archive*, void*, void* next) {
  if (next != nullptr) static_cast<VolumeCursor*>(next)->position = 0;
  return ARCHIVE_OK;
}

ArchiveProblem problemOf(ArchiveStatus status, const std::string& text) {
  ArchiveProblem p;
  p.status = status;
  p.text = text;
  return p;
}

// libarchive's words for what went wrong, with our status.
ArchiveProblem libraryProblem(struct archive* a, const char* what) {
  const char* said = archive_error_string(a);
  std::string text = what;
  if (said != nullptr && *said != '\0') text = text + ": " + said;
  if (archive_errno(a) == ENOMEM) return problemOf(ArchiveStatus::NoMemory, text);
  if (said != nullptr && (std::strstr(said, "Checksum error") != nullptr || std::strstr(said, "CRC error") != nullptr)) {
    return problemOf(ArchiveStatus::CrcMismatch, text);
  }
  if (said != nullptr && std::strstr(said, "ncrypt") != nullptr) return problemOf(ArchiveStatus::Encrypted, text);
  return problemOf(ArchiveStatus::Damaged, text);
}

class LibarchiveRar : public ArchiveReader {
 public:
  explicit LibarchiveRar(const std::vector<ByteSource>& volumes) : volumes_(volumes), listing_(listRarHeaders(volumes)) {}

  const char* formatName() const override { return listing_.format == RarFormat::Rar5 ? "RAR5" : "RAR"; }
  const std::vector<ArchiveMember>& members() const override { return listing_.members; }
  bool complete() const override { return listing_.complete; }
  const ArchiveProblem& problem() const override { return listing_.problem; }
  void readMembers(std::uint64_t maxSize, ArchiveMemberSink& sink) override;

 private:
  // What stops a member before libarchive is asked: Ok when it may be read.
  ArchiveProblem refusal(std::size_t index, std::uint64_t maxSize) const;
  bool startPass();
  void endPass();
  ArchiveProblem readData(std::size_t index, std::uint64_t maxSize);

  std::vector<ByteSource> volumes_;
  RarListing listing_;
  std::vector<VolumeCursor> cursors_;
  struct archive* handle_ = nullptr;
  std::vector<unsigned char> data_;
};

ArchiveProblem LibarchiveRar::refusal(std::size_t index, std::uint64_t maxSize) const {
  const ArchiveMember& m = listing_.members[index];
  const RarMemberFacts& f = listing_.facts[index];
  if (m.encrypted) return problemOf(ArchiveStatus::Encrypted, "member is encrypted");
  if (f.link) return problemOf(ArchiveStatus::Unsupported, "member is a link, not a file");
  if (listing_.format == RarFormat::Rar4 && !f.stored && f.unpackVersion < 29) {
    return problemOf(ArchiveStatus::Unsupported, "RAR 1.5/2.0 compression is not read through libarchive");
  }
  if (listing_.format == RarFormat::Rar4 && f.solidFollower) {
    return problemOf(ArchiveStatus::Unsupported,
                     "member of a solid RAR 2.9 archive after its first: libarchive cannot reach it");
  }
  if (m.size > maxSize) return problemOf(ArchiveStatus::TooLarge, "member larger than the limit");
  if (f.ppmdMegabytes > maxPpmdMegabytes) {
    return problemOf(ArchiveStatus::Unsupported, "its PPMd model asks for more memory than an image needs (" +
                                                     std::to_string(f.ppmdMegabytes) + " MiB)");
  }
  if (!listing_.complete && index + 1 == listing_.members.size() &&
      listing_.problem.status == ArchiveStatus::Incomplete) {
    // The walk stopped in or after this member: its data may be cut.
    return problemOf(ArchiveStatus::Incomplete, listing_.problem.text);
  }
  return ArchiveProblem();
}

bool LibarchiveRar::startPass() {
  const std::size_t count = listing_.volumesUsed < 1 ? 1 : listing_.volumesUsed;
  cursors_ = std::vector<VolumeCursor>(count);
  for (std::size_t v = 0; v < count && v < volumes_.size(); ++v) cursors_[v].source = &volumes_[v];
  handle_ = archive_read_new();
  if (handle_ == nullptr) return false;
  struct archive* a = handle_;
  // Only the format the signature names: a RAR5 holding a ZIP stays a RAR5.
  int r = listing_.format == RarFormat::Rar5 ? archive_read_support_format_rar5(a) : archive_read_support_format_rar(a);
  bool ready = r == ARCHIVE_OK && archive_read_set_read_callback(a, readVolume) == ARCHIVE_OK &&
               archive_read_set_skip_callback(a, skipVolume) == ARCHIVE_OK &&
               archive_read_set_seek_callback(a, seekVolume) == ARCHIVE_OK &&
               archive_read_set_switch_callback(a, switchVolume) == ARCHIVE_OK &&
               archive_read_set_callback_data(a, &cursors_[0]) == ARCHIVE_OK;
  for (std::size_t v = 1; ready && v < cursors_.size(); ++v) {
    ready = archive_read_append_callback_data(a, &cursors_[v]) == ARCHIVE_OK;
  }
  return ready && archive_read_open1(a) == ARCHIVE_OK;
}

void LibarchiveRar::endPass() {
  if (handle_ != nullptr) archive_read_free(handle_);
  handle_ = nullptr;
}

// Reads the current entry's data, keeping at most maxSize + 1 bytes, and
// checks it against the listing.
ArchiveProblem LibarchiveRar::readData(std::size_t index, std::uint64_t maxSize) {
  const ArchiveMember& m = listing_.members[index];
  data_.clear();
  data_.reserve(m.size);  // at most the caller's limit (refusal checked it)
  unsigned char piece[65536];
  for (;;) {
    errno = 0;
    la_ssize_t got = archive_read_data(handle_, piece, sizeof piece);
    if (got == 0) break;
    // Any warning too: the RAR readers give none for good data, and going
    // on after one could go on for ever.
    if (got < 0) return libraryProblem(handle_, "data error");
    if (static_cast<std::uint64_t>(got) > maxSize - data_.size()) {
      return problemOf(ArchiveStatus::TooLarge, "member decodes to more than the limit");
    }
    data_.insert(data_.end(), piece, piece + got);
  }
  if (data_.size() != m.size) return problemOf(ArchiveStatus::Damaged, "member's data differs in size from its header");
  if (m.hasCrc && crc32Of(data_.data(), data_.size()) != m.crc) return problemOf(ArchiveStatus::CrcMismatch, "CRC error");
  return ArchiveProblem();
}

void LibarchiveRar::readMembers(std::uint64_t maxSize, ArchiveMemberSink& sink) {
  const std::vector<ArchiveMember>& list = listing_.members;
  // What is wanted, and what is refused before decoding, is known first:
  // libarchive reads only as far as the last member it has to decode, and
  // not at all when there is none (so hostile bytes after a refused member,
  // or behind a broken header, never reach it).
  std::vector<bool> wanted(list.size(), false);
  std::vector<ArchiveProblem> refused(list.size());
  std::size_t readable = 0;  // one past the last member to decode
  for (std::size_t i = 0; i < list.size(); ++i) {
    wanted[i] = !list[i].folder && sink.wants(i, list[i]);
    if (wanted[i]) refused[i] = refusal(i, maxSize);
    if (wanted[i] && refused[i].ok()) readable = i + 1;
  }
  ArchiveProblem stopped;  // once set, no later member can be reached
  if (readable > 0 && !startPass()) {
    stopped = handle_ != nullptr ? libraryProblem(handle_, "cannot open") : problemOf(ArchiveStatus::NoMemory, "no memory");
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    const ArchiveMember& m = list[i];
    if (i < readable && stopped.ok()) {
      struct archive_entry* entry = nullptr;
      // libarchive ends the program when a name it cannot convert meets an
      // errno of ENOMEM, though that errno may be left from an allocation
      // that failed long before (a hostile size it asked for): clear it.
      errno = 0;
      int r = archive_read_next_header(handle_, &entry);
      if (r == ARCHIVE_EOF) {
        stopped = problemOf(ArchiveStatus::Damaged, "fewer members than listed");
      } else if (r < ARCHIVE_WARN) {
        stopped = listing_.facts[i].solidFollower
                      ? problemOf(ArchiveStatus::Unsupported,
                                  "member of a solid RAR 2.9 archive after its first: libarchive cannot reach it")
                      : libraryProblem(handle_, "header error");
      } else if (archive_entry_size_is_set(entry) && static_cast<std::uint64_t>(archive_entry_size(entry)) != m.size &&
                 !m.folder && !listing_.facts[i].link) {
        // libarchive gives a link's size as 0; every other entry is the
        // member the listing has at this place, or the two walks disagree.
        stopped = problemOf(ArchiveStatus::Damaged, "member differs from its header");
      }
    }
    if (!wanted[i]) continue;
    if (!refused[i].ok() || !stopped.ok()) {
      sink.take(i, m, nullptr, refused[i].ok() ? stopped : refused[i]);
      continue;
    }
    ArchiveProblem result = readData(i, maxSize);
    // A decoder error leaves libarchive's state broken: nothing after it.
    if (!result.ok() && result.status != ArchiveStatus::TooLarge && result.status != ArchiveStatus::CrcMismatch) {
      stopped = result;
    }
    // An empty member's bytes are not null: null means a refusal.
    static const unsigned char none = 0;
    const unsigned char* bytes = data_.empty() ? &none : data_.data();
    sink.take(i, m, result.ok() ? bytes : nullptr, result);
  }
  endPass();
  data_.clear();
  data_.shrink_to_fit();
}

// ".partN.rar" with its digits; npos when the name is not so.
std::size_t partDigitsAt(const std::string& name, std::size_t* digits) {
  const std::string tail = ".rar";
  if (name.size() < tail.size() + 7) return std::string::npos;
  std::string lower = name;
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (lower.compare(lower.size() - tail.size(), tail.size(), tail) != 0) return std::string::npos;
  std::size_t end = lower.size() - tail.size();
  std::size_t start = end;
  while (start > 0 && lower[start - 1] >= '0' && lower[start - 1] <= '9') --start;
  if (start == end || start < 5 || lower.compare(start - 5, 5, ".part") != 0) return std::string::npos;
  *digits = end - start;
  return start;
}

}  // namespace

std::unique_ptr<ArchiveReader> openLibarchiveRar(const std::vector<ByteSource>& volumes) {
  return std::unique_ptr<ArchiveReader>(new LibarchiveRar(volumes));
}

std::string rarVolumeName(const std::string& first, std::size_t index) {
  std::size_t digits = 0;
  std::size_t at = partDigitsAt(first, &digits);
  if (at != std::string::npos) {
    std::string number = std::to_string(index + 1);
    if (number.size() > digits) return "";
    while (number.size() < digits) number.insert(0, "0");
    return first.substr(0, at) + number + first.substr(at + digits);
  }
  if (first.size() < 4) return "";
  std::string ext = first.substr(first.size() - 4);
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (ext != ".rar") return "";
  if (index == 0) return first;
  // x.rar, x.r00 ... x.r99, x.s00 ... x.z99: the letter keeps the case of
  // the first volume's "r".
  const std::size_t n = index - 1;
  if (n >= 900) return "";
  const char r = first[first.size() - 3];
  char letter = static_cast<char>(r + static_cast<char>(n / 100));
  std::string name = first.substr(0, first.size() - 3);
  name += letter;
  name += static_cast<char>('0' + (n / 10) % 10);
  name += static_cast<char>('0' + n % 10);
  return name;
}

bool setArchiveNameLocale() {
  for (const char* name : {"C.UTF-8", "C.utf8", ".UTF-8", ""}) {
    if (std::setlocale(LC_CTYPE, name) != nullptr) return true;
  }
  return false;
}
