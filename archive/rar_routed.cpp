// The RAR reader that routes each member to the decoder that can read it.
#include "archive/rar_routed.h"

#include <cstdlib>

#include "archive/libarchive_rar.h"
#include "archive/rar_headers.h"
#include "archive/rar_reader.h"
#include "core/crc32.h"

namespace {

// The last unpack version the program's own decoder reads.
constexpr std::uint8_t ownDecoderVersion = 20;

// The flags of the main header, the only facts read here.
struct MainFlags {
  // Stays None, with every flag false, when the bytes are neither RAR format.
  RarFormat format = RarFormat::None;
  bool volume = false;
  bool later = false;  // a volume after the first
  bool headersEncrypted = false;
};

// Seven bits per byte, lowest first; a clear top bit ends the number. Example: 0x85 0x01 gives 5 |
// 1 << 7 = 133. False when the bytes run out, or after ten bytes with the top bit still set.
bool readVint(const unsigned char* p, std::size_t end, std::size_t* at, std::uint64_t* value) {
  *value = 0;
  for (int shift = 0; shift < 64 && *at < end; shift += 7) {
    unsigned char b = p[(*at)++];
    *value |= static_cast<std::uint64_t>(b & 0x7F) << shift;
    if ((b & 0x80) == 0) return true;
  }
  return false;
}

MainFlags mainFlagsOf(const ByteSource& file) {
  MainFlags out;
  // 64 bytes are enough for the signature and the start of the first header; zero-filled so a
  // short file reads as zeros.
  unsigned char head[64] = {};
  std::size_t got = file.read(0, head, sizeof head);
  out.format = rarFormatOf(head, got);
  // Byte 9 is the type byte of the block after the seven-byte marker; 0x73 is the main header's
  // type in the RAR 1.5-4.x format. Its 16-bit flags follow at bytes 10 and 11.
  if (out.format == RarFormat::Rar4 && got >= 12 && head[9] == 0x73) {
    unsigned flags = head[10] | head[11] << 8;
    out.volume = (flags & 0x0001) != 0;
    // A volume without the first-volume flag 0x0100 is a later one.
    out.later = out.volume && (flags & 0x0100) == 0;
    out.headersEncrypted = (flags & 0x0080) != 0;
  } else if (out.format == RarFormat::Rar5) {
    // Skips the signature and the header's CRC-32; the header size comes next.
    std::size_t at = rarSignatureBytes + 4;  // the header's CRC-32
    std::uint64_t size = 0, type = 0, flags = 0, skipped = 0, archiveFlags = 0;
    // The header must be of type 1. The optional extra-area and data sizes are read only when
    // header flags 0x1 and 0x2 say they are present, so that the archive flags come from the right
    // bytes. Any failed read leaves both volume facts false.
    bool read = readVint(head, got, &at, &size) && readVint(head, got, &at, &type) && type == 1 &&
                readVint(head, got, &at, &flags) && ((flags & 0x1) == 0 || readVint(head, got, &at, &skipped)) &&
                ((flags & 0x2) == 0 || readVint(head, got, &at, &skipped)) && readVint(head, got, &at, &archiveFlags);
    out.volume = read && (archiveFlags & 0x1) != 0;
    out.later = out.volume && (archiveFlags & 0x2) != 0;
  }
  return out;
}

// Wants, once, what the caller's sink wants, and hands the members of one
// decoder on.
class WantedOnce : public ArchiveMemberSink {
 public:
  WantedOnce(ArchiveMemberSink& sink, const std::vector<bool>& wanted, const std::vector<bool>& own, bool ownPass)
      : sink_(sink), wanted_(wanted), own_(own), ownPass_(ownPass) {}
  // Each member is wanted only in the pass of its own decoder, so it reaches the caller's sink
  // once at most.
  bool wants(std::size_t index, const ArchiveMember&) override {
    return wanted_[index] && own_[index] == ownPass_;
  }
  void take(std::size_t index, const ArchiveMember& member, const unsigned char* data,
            const ArchiveProblem& problem) override {
    sink_.take(index, member, data, problem);
  }

 private:
  // Held by reference: readMembers owns the sink and both vectors and keeps them alive for the
  // whole library pass.
  ArchiveMemberSink& sink_;
  const std::vector<bool>& wanted_;
  const std::vector<bool>& own_;
  bool ownPass_;
};

// The own decoder's results, checked as libarchive's are: exactly the
// listed size, and the stored CRC-32.
struct OwnPass {
  ArchiveMemberSink* sink = nullptr;
  const std::vector<ArchiveMember>* members = nullptr;
  const std::vector<bool>* wanted = nullptr;
  const std::vector<bool>* own = nullptr;
};

bool ownWants(void* context, std::size_t index) {
  auto* pass = static_cast<OwnPass*>(context);
  // The index is checked because the pass is given the library's member count, not the own
  // listing's.
  return index < pass->own->size() && (*pass->own)[index] && (*pass->wanted)[index];
}

void ownTake(void* context, std::size_t index, RarMemberStatus status, unsigned char* data, std::uint32_t delivered) {
  auto* pass = static_cast<OwnPass*>(context);
  const ArchiveMember& m = (*pass->members)[index];
  ArchiveProblem problem;
  // The checks run in order and the first failure wins: a member of the right size can still fail
  // its CRC.
  if (status == RarMemberStatus::UnsupportedVersion) {
    problem = {ArchiveStatus::Unsupported, "needs a decoder this program does not have"};
  } else if (status != RarMemberStatus::Extracted) {
    problem = {ArchiveStatus::Damaged, "cannot be extracted"};
  } else if (delivered != m.size) {
    problem = {ArchiveStatus::Damaged, "member's data differs in size from its header"};
  } else if (m.hasCrc && crc32Of(data, delivered) != m.crc) {
    problem = {ArchiveStatus::CrcMismatch, "CRC error"};
  }
  // A member of size 0 has no block, so a pointer to a static zero byte tells the sink it
  // succeeded; the block is freed right after take, so the sink must copy what it keeps.
  static const unsigned char none = 0;
  const unsigned char* bytes = data != nullptr ? data : &none;
  pass->sink->take(index, m, problem.ok() ? bytes : nullptr, problem);
  std::free(data);
}

class RoutedRar : public ArchiveReader {
 public:
  RoutedRar(const ByteSource& source, std::unique_ptr<ArchiveReader> library, std::vector<bool> own)
      : source_(source), library_(std::move(library)), own_(std::move(own)) {}

  // Listing, completeness and problem all come from libarchive; the own decoder only supplies
  // member bytes.
  const char* formatName() const override { return library_->formatName(); }
  const std::vector<ArchiveMember>& members() const override { return library_->members(); }
  bool complete() const override { return library_->complete(); }
  const ArchiveProblem& problem() const override { return library_->problem(); }

  void readMembers(std::uint64_t maxSize, ArchiveMemberSink& sink) override {
    const std::vector<ArchiveMember>& list = members();
    std::vector<bool> wanted(list.size(), false);
    // The caller's sink is asked once per member, and folders never are, before either pass runs;
    // both passes then go by this record.
    for (std::size_t i = 0; i < list.size(); ++i) wanted[i] = !list[i].folder && sink.wants(i, list[i]);
    WantedOnce libraryMembers(sink, wanted, own_, false);
    library_->readMembers(maxSize, libraryMembers);
    OwnPass pass{&sink, &list, &wanted, &own_};
    RarMemberSink own;
    own.context = &pass;
    own.wants = ownWants;
    own.take = ownTake;
    // The own reader takes a 32-bit limit, so larger limits become 0xFFFFFFFF; members beyond that
    // cannot occur in its 32-bit sizes anyway.
    const std::uint64_t limit = maxSize < 0xFFFFFFFFu ? maxSize : 0xFFFFFFFFu;
    rarExtractMembers(source_, list.size(), static_cast<std::uint32_t>(limit), own);
  }

 private:
  ByteSource source_;
  std::unique_ptr<ArchiveReader> library_;
  std::vector<bool> own_;  // read by the program's own decoder
};

// Which members of a single RAR 1.5-4.x archive the own decoder reads, by
// their place: the two listings must agree on each (same size and CRC-32),
// or the member stays with libarchive, which refuses what it cannot read.
std::vector<bool> ownMembers(const ByteSource& source, const std::vector<ArchiveMember>& members) {
  // Members not matched by the own listing, including any past its end, stay false and so go to
  // libarchive.
  std::vector<bool> own(members.size(), false);
  RarEntry* head = nullptr;
  rarListArchive(source, &head);
  std::size_t i = 0;
  for (const RarEntry* e = head; e != nullptr && i < members.size(); e = e->next, ++i) {
    // Both listings are taken in order and compared by position; a version above 20, or a
    // differing size or CRC, leaves the member with libarchive.
    own[i] = e->unpackVersion <= ownDecoderVersion && e->unpackedSize == members[i].size &&
             e->fileCrc == members[i].crc;
  }
  rarFreeList(head);
  return own;
}

}  // namespace

std::unique_ptr<ArchiveReader> openRarReader(const std::vector<ByteSource>& volumes) {
  std::unique_ptr<ArchiveReader> library = openLibarchiveRar(volumes);
  // Only a single RAR 1.5-4.x volume is split between the decoders; volume sets and RAR5 stay with
  // libarchive alone.
  if (volumes.size() != 1 || mainFlagsOf(volumes[0]).format != RarFormat::Rar4) return library;
  std::vector<bool> own = ownMembers(volumes[0], library->members());
  bool any = false;
  for (bool b : own) any = any || b;
  // Without any member for the own decoder, the routing layer would only add a second pass over
  // the archive.
  if (!any) return library;
  return std::unique_ptr<ArchiveReader>(new RoutedRar(volumes[0], std::move(library), std::move(own)));
}

bool rarNeedsLibarchive(const ByteSource& firstVolume) {
  MainFlags flags = mainFlagsOf(firstVolume);
  // RAR5 always needs libarchive; other bytes are not RAR and need neither.
  if (flags.format == RarFormat::Rar5) return true;
  if (flags.format != RarFormat::Rar4) return false;
  // The own reader cannot even list such an archive; the other says why.
  if (flags.headersEncrypted) return true;
  RarEntry* head = nullptr;
  // A listing that fails gives no entries, so the archive is then not sent to libarchive.
  rarListArchive(firstVolume, &head);
  bool newer = false;
  // One member of a version above 20 is enough.
  for (const RarEntry* e = head; e != nullptr; e = e->next) newer = newer || e->unpackVersion > ownDecoderVersion;
  rarFreeList(head);
  return newer;
}

bool isLaterRarVolume(const ByteSource& file) { return mainFlagsOf(file).later; }

bool isRarVolume(const ByteSource& file) { return mainFlagsOf(file).volume; }
