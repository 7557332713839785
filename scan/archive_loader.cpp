#include "scan/archive_loader.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/file_names.h"
#include "core/log.h"
#include "platform/platform.h"
#include "scan/archive_members.h"
#include "scan/archive_reports.h"

namespace {

// A member with data counts as an image by its name; an empty one, or one
// whose stored CRC-32 is 0, as the RAR and ZIP sources have always counted.
bool hasData(const ArchiveMember& m) { return !m.folder && m.size != 0 && (!m.hasCrc || m.crc != 0); }

bool stillNamed(const char* name) {
  FileFacts facts;
  std::string reason;
  return fileFacts(name, &facts, &reason);
}

// The images of one archive on their way through a pass of the reader.
class ImageSink : public ArchiveMemberSink {
 public:
  ImageSink(Scanner& scanner, const ReaderArchive& archive, std::vector<bool> images, std::vector<std::size_t> marks,
            bool identifyNow)
      : scanner_(scanner), archive_(archive), images_(std::move(images)), marks_(std::move(marks)),
        identifyNow_(identifyNow) {}

  bool wants(std::size_t index, const ArchiveMember& member) override {
    if (!images_[index]) return false;
    scanner_.record.revisit(marks_[index]);
    return !memberTooLargeToBeAnImage(scanner_, member.size, archive_.name);
  }

  void take(std::size_t index, const ArchiveMember& member, const unsigned char* data,
            const ArchiveProblem& problem) override {
    scanner_.record.revisit(marks_[index]);
    if (gone_) {
      // A step moved the archive away from its name (collect runs do): what
      // comes after is not identified again under a name that is gone.
      archive_.voice->memberProblem(scanner_, archive_.name, member, {ArchiveStatus::Unreadable, "archive moved"});
      return;
    }
    if (data == nullptr) {
      archive_.voice->memberProblem(scanner_, archive_.name, member, problem);
      return;
    }
    const auto size = static_cast<std::size_t>(member.size);
    if (!scanner_.buffer.reserve(size)) return;
    if (size > 0) std::memcpy(scanner_.buffer.data(), data, size);
    taken_ = true;
    takenIndex_ = index;
    if (!identifyNow_) return;
    identify(index, member);
    gone_ = !stillNamed(archive_.name);
  }

  // Identifies the member in the image buffer under the archive's name.
  void identify(std::size_t index, const ArchiveMember& member) {
    scanner_.record.revisit(marks_[index]);
    identifyArchiveMember(scanner_, static_cast<std::uint32_t>(member.size), archive_.name, archive_.voice->container,
                          member.name.c_str(), archive_.file->identity());
  }

  bool taken() const { return taken_; }
  std::size_t takenIndex() const { return takenIndex_; }

 private:
  Scanner& scanner_;
  const ReaderArchive& archive_;
  std::vector<bool> images_;
  std::vector<std::size_t> marks_;
  bool identifyNow_;
  bool gone_ = false;
  bool taken_ = false;
  std::size_t takenIndex_ = 0;
};

// Every file of the archive closed, so that a step may move it.
void closeAll(const ReaderArchive& archive) {
  if (archive.closeOthers) archive.closeOthers();
  archive.file->close();
}

// The first member a rename run takes: the first named as an image,
// whatever its size or CRC.
std::size_t firstImageName(const Scanner& scanner, const std::vector<ArchiveMember>& list) {
  std::size_t i = 0;
  while (i < list.size() && (list[i].folder || !hasExtension(scanner.config.imageExtension.c_str(), list[i].name.c_str()))) {
    ++i;
  }
  return i;
}

// Rename and move runs: the archive of one image goes under that image's
// name, identified once every file of the archive is closed.
void renameOneImage(Scanner& scanner, const ReaderArchive& archive, const MemberTally& tally,
                    const std::vector<std::size_t>& marks) {
  if (tally.leaveAlone()) {
    reportDistroOrMultiple(scanner.options(), tally.images, archive.name, tally.program);
    return;
  }
  const std::vector<ArchiveMember>& list = archive.reader->members();
  const std::size_t chosen = firstImageName(scanner, list);
  if (chosen == list.size()) {
    if (!scanner.options().quiet) reportNoImages(archive.name);
    return;
  }
  if (archive.keptWhole != nullptr) {
    logMessage("%s is %s ... skipping\n", archive.name, archive.keptWhole);
    return;
  }
  std::vector<bool> wanted(list.size(), false);
  wanted[chosen] = true;
  ImageSink sink(scanner, archive, wanted, marks, false);
  archive.reader->readMembers(scanner.table.rules().largestCandidate, sink);
  closeAll(archive);
  if (sink.taken()) sink.identify(chosen, list[chosen]);
}

}  // namespace

void loadThroughReader(Scanner& scanner, const ReaderArchive& archive) {
  ArchiveReader& reader = *archive.reader;
  const std::vector<ArchiveMember>& list = reader.members();
  if (list.empty() && !reader.problem().ok()) {
    archive.voice->unreadable(scanner, archive.name, reader.problem());
    return;
  }
  const std::size_t archiveMark = scanner.record.mark();
  MemberTally tally(scanner);
  std::vector<bool> images;
  std::vector<std::size_t> marks;
  std::vector<std::string> members;
  for (const ArchiveMember& m : list) {
    images.push_back(tally.count(m.name.c_str(), hasData(m)));
    recordMember(scanner, m.name.c_str(), m.size, images.back());
    marks.push_back(scanner.record.mark());
    if (!m.folder) members.push_back(m.name);
  }
  // A collect run moves an archive with its first image: a set would be
  // parted, so it is left where it is, as rename runs leave it.
  const bool setStays = archive.keptWhole != nullptr && scanner.options().collectMode && !scanner.handsArchivesOver();
  if (setStays) logMessage("%s is %s ... skipping\n", archive.name, archive.keptWhole);
  if (scanner.eachImage() && !setStays) {
    ImageSink sink(scanner, archive, images, marks, true);
    reader.readMembers(scanner.table.rules().largestCandidate, sink);
  }
  const char* flaw = nullptr;
  if (!reader.complete()) {
    archive.voice->listingFlaw(scanner, archive.name, reader.problem());
    recordIncompleteListing(scanner, archiveMark);
    flaw = reader.problem().text.empty() ? "listing not complete" : reader.problem().text.c_str();
  }
  if (scanner.handsArchivesOver()) {
    if (tally.images == 0 && !scanner.listOrScan()) reportNoImages(archive.name);
    if (archive.closeOthers) archive.closeOthers();
    handArchiveOver(scanner, *archive.file, archive.name, std::move(members),
                    flaw != nullptr ? flaw : archive.keptWhole);
    return;
  }
  if (!scanner.eachImage()) renameOneImage(scanner, archive, tally, marks);
}

void loadSingleFileArchive(Scanner& scanner, const FoundFile& found, ReaderOpener open, const ArchiveVoice& voice,
                           std::uint64_t wholeReadUpTo) {
  ArchiveFile file(scanner, found, wholeReadUpTo);
  if (!file.ready()) return;
  std::unique_ptr<ArchiveReader> reader = open({file.source()});
  ReaderArchive archive;
  archive.name = found.name;
  archive.file = &file;
  archive.reader = reader.get();
  archive.voice = &voice;
  loadThroughReader(scanner, archive);
}
