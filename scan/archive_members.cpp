/*
 * Helpers the archive sources share for turning members into report rows and images to identify.
 * Each member is recorded and tallied; one larger than the table's largest candidate is turned
 * away with a TooLarge status, and a member's bytes are copied into the scanner's image buffer
 * before identifyImage sees them under the archive's name. ZIP members are checked against their
 * directory CRC-32. RAR members come out either one by one or in one pass through a sink of two
 * callbacks, whose context holds the wanted entries and their report marks. Once the archive's
 * name no longer leads to a file, later members go through the failure path instead of being
 * identified.
 */
#include "scan/archive_members.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive/rar_reader.h"
#include "archive/zip_reader.h"
#include "core/crc32.h"
#include "core/file_names.h"
#include "core/log.h"
#include "platform/platform.h"
#include "scan/archive_formats.h"
#include "scan/archive_reports.h"
#include "scan/identify.h"

// The status lands on whichever row the caller last revisited; a size equal to largestCandidate
// still passes.
bool memberTooLargeToBeAnImage(Scanner& scanner, std::uint64_t size, const char* archiveName) {
  if (size <= scanner.table.rules().largestCandidate) return false;
  logMessage("Unrecognized image size in %s\n", archiveName);
  scanner.record.status(FileStatus::TooLarge);
  return true;
}

// imageExtension points into the config's string, so the tally must not outlive that string or see
// it change.
MemberTally::MemberTally(const Scanner& scanner)
    : collect(scanner.options().collectMode), imageExtension(scanner.config.imageExtension.c_str()) {}

// Only members with data count; outside collect runs a ".exe" with data sets program yet returns
// false, and only names with the image extension raise images.
bool MemberTally::count(const char* name, bool hasData) {
  if (!hasData) return false;
  if (!collect && hasExtension(".exe", name)) program = true;
  if (!hasExtension(imageExtension, name)) return false;
  ++images;
  return true;
}

// A member neither counted nor named as an image gets Looked when empty, SkippedByExtension
// otherwise; an image-named member without data keeps its row's status.
void recordMember(Scanner& scanner, const char* name, std::uint64_t size, bool counted) {
  scanner.record.member(name, size);
  bool image = hasExtension(scanner.config.imageExtension.c_str(), name);
  if (!counted && !image) scanner.record.status(size == 0 ? FileStatus::Looked : FileStatus::SkippedByExtension);
}

void identifyArchiveMember(Scanner& scanner, std::uint32_t size, const char* archiveName, Container container,
                           const char* memberName, const FileIdentity& identity, const ByteSource* archive) {
  ImageSource source{archiveName, container, keptExtensionOf(container), memberName, &identity};
  // The archive's bytes go along only when the archive is held in memory.
  if (archive != nullptr && archive->memory() != nullptr) {
    source.archiveBytes = archive->memory();
    source.archiveSize = static_cast<std::size_t>(archive->size());
  }
  identifyImage(scanner, size, source);
}

// Does nothing unless the step takes archives; the listing counts as complete exactly when
// incomplete is null.
void handArchiveOver(Scanner& scanner, ArchiveFile& file, const char* archiveName, std::vector<std::string> members,
                     const char* incomplete) {
  if (!scanner.handsArchivesOver()) return;
  // Closed before archiveDone, since the step may move the file.
  file.close();
  ArchiveFacts facts;
  facts.fileName = archiveName;
  facts.identity = &file.identity();
  facts.members = std::move(members);
  facts.complete = incomplete == nullptr;
  if (incomplete != nullptr) facts.incomplete = incomplete;
  scanner.step->archiveDone(facts);
}

// Revisits the archive's own row, not a member's, so Damaged is marked on the archive.
void recordIncompleteListing(Scanner& scanner, std::size_t archiveMark) {
  scanner.record.revisit(archiveMark);
  scanner.record.status(FileStatus::Damaged);
}

bool readZipMemberImage(Scanner& scanner, const ZipEntry* entry, const char* archiveName, ZipArchive* zip) {
  std::uint32_t size = entry->uncompressedSize;
  // A failed reserve returns false without setting any status.
  if (memberTooLargeToBeAnImage(scanner, size, archiveName) || !scanner.buffer.reserve(size)) return false;
  ZipProblem problem;
  ZipStatus status = zipReadEntry(entry, zip, scanner.buffer.data(), &problem);
  // The directory's CRC-32 stands for the member's bytes: bytes that fail it
  // are damaged, as in a 7z archive, whatever image they might look like.
  if (status == ZipStatus::Ok && crc32Of(scanner.buffer.data(), size) == entry->crc32) return true;
  // A read that succeeded but fails the CRC is turned into Damaged with a corrupt hint and
  // reported like any other ZIP problem.
  if (status == ZipStatus::Ok) {
    status = ZipStatus::Damaged;
    problem = ZipProblem{"Member fails its CRC-32", ZipHint::Corrupt};
  }
  reportZipProblem(scanner.run, archiveName, problem);
  logMessage("Error reading %s ... skipping\n", archiveName);
  scanner.record.status(status == ZipStatus::Unsupported ? FileStatus::Unsupported : FileStatus::Damaged);
  return false;
}

namespace {

// What became of one extraction, turned into the messages and the
// identification of the member under the archive's name.
void identifyRarMember(Scanner& scanner, const char* memberName, std::uint32_t listedSize, const char* archiveName,
                       RarMemberStatus status, unsigned char* data, std::uint32_t delivered,
                       const FileIdentity& identity) {
  // UnsupportedVersion is recorded as Unsupported, every other failure as Damaged.
  if (status != RarMemberStatus::Extracted) {
    logMessage("Error reading %s ... skipping\n", archiveName);
    if (status == RarMemberStatus::UnsupportedVersion) logMessage("Cannot process RAR3 format for %s\n", memberName);
    bool unsupported = status == RarMemberStatus::UnsupportedVersion;
    scanner.record.status(unsupported ? FileStatus::Unsupported : FileStatus::Damaged);
    return;
  }
  // A short delivery is logged to the RAR error log, yet the member is still identified at its
  // listed size.
  if (delivered != listedSize) logRarError(scanner.run.folders, "unrar: error unpacking", archiveName);
  if (!scanner.buffer.reserve(listedSize)) {
    std::free(data);
    return;
  }
  // Only the bytes the member delivered are copied; the rest of the image
  // reads as zeros.
  std::uint32_t copied = delivered < listedSize ? delivered : listedSize;
  unsigned char* image = scanner.buffer.data();
  // Listed 1000, delivered 600: 600 bytes copied and 400 zeroed; a delivery above the listed size
  // copies only the listed 1000.
  std::memcpy(image, data, copied);
  std::memset(image + copied, 0, listedSize - copied);
  // On the extracted path data is freed here, whether or not the buffer could be reserved.
  std::free(data);
  identifyArchiveMember(scanner, listedSize, archiveName, Container::Rar, memberName, identity);
}

// The image members of one archive, by their place in its listing.
struct RarImages {
  Scanner* scanner = nullptr;
  std::vector<const RarEntry*> entries;  // nullptr where no image is wanted
  // Where each wanted member's row of the report stands.
  std::vector<std::size_t> marks;
  const char* archiveName = nullptr;
  const FileIdentity* identity = nullptr;
  // Set once a step has moved the archive away from its name: the members
  // after it are not identified again under a name that is gone.
  bool archiveGone = false;
};

// True while the archive's name still leads to a file; checked after each identification.
bool stillNamed(const char* archiveName) {
  FileFacts facts;
  std::string reason;
  return fileFacts(archiveName, &facts, &reason);
}

// Revisiting the member's row first makes a TooLarge status land there rather than on the previous
// row.
bool wantsImage(void* context, std::size_t index) {
  auto* images = static_cast<RarImages*>(context);
  const RarEntry* entry = images->entries[index];
  if (entry == nullptr) return false;
  images->scanner->record.revisit(images->marks[index]);
  return !memberTooLargeToBeAnImage(*images->scanner, entry->unpackedSize, images->archiveName);
}

void takeImage(void* context, std::size_t index, RarMemberStatus status, unsigned char* data,
               std::uint32_t delivered) {
  auto* images = static_cast<RarImages*>(context);
  const RarEntry* entry = images->entries[index];
  // The bytes are dropped and the member goes through the failure path, so it is recorded as
  // Damaged.
  if (images->archiveGone) {
    std::free(data);
    data = nullptr;
    delivered = 0;
    status = RarMemberStatus::Failed;
  }
  // A tidy run may remove the archive once its images are placed: a member
  // that came out short or fails its stored CRC-32 is no image of it.
  bool tidy = images->scanner->step != nullptr && images->scanner->step->takesEachImage();
  // A null step skips the check; in a tidy run the delivered size must equal unpackedSize and the
  // CRC must match.
  if (tidy && status == RarMemberStatus::Extracted &&
      (delivered != entry->unpackedSize || crc32Of(data, delivered) != entry->fileCrc)) {
    std::free(data);
    data = nullptr;
    delivered = 0;
    status = RarMemberStatus::Failed;
  }
  // Statuses set while identifying belong to this member's row.
  images->scanner->record.revisit(images->marks[index]);
  identifyRarMember(*images->scanner, entry->name, entry->unpackedSize, images->archiveName, status, data,
                    delivered, *images->identity);
  // Once gone the flag stays set, so fileFacts is not asked again.
  if (!images->archiveGone) images->archiveGone = !stillNamed(images->archiveName);
}

}  // namespace

// Extracts one member by name, capped at largestCandidate, and closes the walk's handle before
// identification so a step may move the archive.
void readRarMember(Scanner& scanner, const char* memberName, std::uint32_t listedSize, const char* archiveName,
                   ArchiveFile& file, std::size_t mark) {
  scanner.record.revisit(mark);
  if (memberTooLargeToBeAnImage(scanner, listedSize, archiveName)) return;
  unsigned char* data = nullptr;
  std::uint32_t delivered = 0;
  auto limit = static_cast<std::uint32_t>(scanner.table.rules().largestCandidate);
  RarMemberStatus status = rarExtractMember(file.source(), memberName, limit, &data, &delivered);
  file.close();
  identifyRarMember(scanner, memberName, listedSize, archiveName, status, data, delivered, file.identity());
}

void readRarMembers(Scanner& scanner, const RarEntry* head, const std::vector<bool>& images,
                    const std::vector<std::size_t>& marks, const char* archiveName, const ArchiveFile& file) {
  RarImages wanted;
  wanted.scanner = &scanner;
  wanted.archiveName = archiveName;
  wanted.identity = &file.identity();
  wanted.marks = marks;
  // Entries line up with images by listing order, stopping at the shorter: with 3 flags and 5
  // members only the first 3 are considered.
  for (const RarEntry* entry = head; entry != nullptr && wanted.entries.size() < images.size(); entry = entry->next) {
    wanted.entries.push_back(images[wanted.entries.size()] ? entry : nullptr);
  }
  RarMemberSink sink;
  sink.context = &wanted;
  sink.wants = wantsImage;
  sink.take = takeImage;
  auto limit = static_cast<std::uint32_t>(scanner.table.rules().largestCandidate);
  // The count is entries.size(), so every index the callbacks get is valid in entries, and in
  // marks as long as marks holds a mark for each flag.
  rarExtractMembers(file.source(), wanted.entries.size(), limit, sink);
}
