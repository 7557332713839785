// One walk's context, handed to the walk, every source and identification:
// the run's state, the table and the configuration in use, the step that
// each identified image goes to, the image buffer and the scan log. The
// driver makes one per run; nothing of it outlives the run.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "core/image_buffer.h"
#include "core/log.h"
#include "core/rom_hashes.h"
#include "core/run_state.h"
#include "platform/platform.h"
#include "info/info_file.h"
#include "romdb/rom_table.h"
#include "scan/file_record.h"
#include "scan/progress_line.h"

/// How a source found the image it hands on.
enum class Container { Plain, Gzip, Zip, Rar, SevenZip };

/// A file the walk has opened for a source: its name in the current folder,
/// the handle it is read through and the identity of what that handle
/// reads, which the step checks again before it moves the file.
struct FoundFile {
  const char* name = "";
  OpenedFile* handle = nullptr;
  FileIdentity identity;
  /// Closes the handle: before identification, so that renaming can give
  /// the file its new name. Closing twice does nothing.
  void close() const { closeOpenedFile(handle); }
};

/// What a source knows about the image it hands to identification; it
/// travels with the image to the run's step.
struct ImageSource {
  /// The file found (an archive's own name for its members).
  const char* fileName = "";
  Container container = Container::Plain;
  /// The extension the found file keeps on renaming (".zip", ".rar", ".7z",
  /// ".gz" or a plain file's own, lower-cased, at most 6 characters).
  const char* extension = "";
  /// The member's name inside an archive; null for plain and gzip files.
  const char* memberName = nullptr;
  /// The identity of the file the image was read from; null where the
  /// source could not take one.
  const FileIdentity* identity = nullptr;
  /// A ZIP archive's whole bytes, where they were read in one piece (null
  /// otherwise): a tidy run leaves an archive alone that already is what it
  /// would write.
  const unsigned char* archiveBytes = nullptr;
  std::size_t archiveSize = 0;

  /// The image came out of a ZIP, RAR, 7z or gzip file.
  bool fromContainer() const { return container != Container::Plain; }
};

/// What identification hands to the run's step for each accepted image.
struct IdentifiedImage {
  const ImageSource& source;
  const char* crcText;  ///< the CRC-32 that matched, eight lower-case hex digits
  /// The entry the image is named after, or -1 for an unknown image.
  int entry;
  /// Every entry the image is, in table order (the named one among them):
  /// a DAT may list one image under several entries, or as a headered and
  /// as a headerless dump.
  const std::vector<int>& entries;
  /// The image's bytes exactly as found (a header included).
  const unsigned char* data;
  std::size_t size;
};

/// What an archive source tells the step once every image of an archive was
/// handed on, in runs that take each image of an archive on its own: what
/// else the archive holds decides whether it may go.
struct ArchiveFacts {
  const char* fileName = "";
  const FileIdentity* identity = nullptr;
  /// The name of every member but folders, in archive order.
  std::vector<std::string> members;
  /// False when the reader could not vouch that the listing is the whole
  /// archive (it stopped early, or disagrees with itself): members it never
  /// saw may be in it, so it never goes. `incomplete` says why.
  bool complete = true;
  std::string incomplete;
};

/// Where each accepted image goes: renaming, counting or collecting. The
/// image and its texts are valid for the length of the call.
class ImageStep {
 public:
  virtual ~ImageStep() = default;
  virtual void take(const IdentifiedImage& image) = 0;
  /// The walk has handed over every image of a folder, or is about to
  /// leave it for a sub-folder: work in hand is finished.
  virtual void folderDone() {}
  /// Every image of an archive was handed over (only where the step asked
  /// for each, see takesEachImage); the archive's file is closed.
  virtual void archiveDone(const ArchiveFacts&) {}
  /// True when the step takes every image of an archive on its own, as a
  /// tidy run does, rather than an archive of one image under its own name.
  virtual bool takesEachImage() const { return false; }
  /// True when the step moves no file: an image may then be handed over
  /// after the walk went on to the next file (its hashes computed beside).
  virtual bool movesNothing() const { return false; }
};

/// What the CRC-32s and sizes of an image found in a table, before its other
/// hashes were asked, and those hashes once computed.
struct HashCandidates {
  bool headered = false;
  unsigned long dataCrc = 0;  ///< behind the header (headered images only)
  unsigned long whole = 0;    ///< of the whole file
  std::vector<int> byData, byWhole;
  /// The kinds to compute of the data and of the whole file (0: none).
  unsigned dataKinds = 0, wholeKinds = 0;
  RomHashes data, all;
};

/// An image of a list or scan run whose hashes are computed on a thread
/// beside the walk while it reads the next files; its identification is
/// finished later, in file order: when too many wait, before an image that
/// is identified at once, before a message, and at the walk's end. Its
/// bytes and names are copies: the walk goes on.
struct PendingImage {
  std::uint64_t job = 0;  ///< the hashing's number in the scanner's hashLoop
  std::vector<unsigned char> bytes;
  HashCandidates found;
  std::string fileName;
  std::string extension;
  Container container = Container::Plain;
  FileIdentity identity;
  bool hasIdentity = false;
  RowTicket ticket;
};

class Scanner : public PendingWork {
 public:
  /// `step` may be null, as in scan runs, where images are only logged.
  Scanner(RunState& runState, const RomTable& romTable, const InfoConfig& infoConfig, ImageStep* imageStep,
          FileRecord& fileRecord)
      : run(runState),
        table(romTable),
        config(infoConfig),
        step(imageStep),
        record(fileRecord),
        progress(!runState.options.quiet) {}
  /// Closes the scan log, saying so when its lines did not all reach it.
  ~Scanner() override;
  /// Finishes the pending image's identification (a message is coming).
  void finishPending() override;
  Scanner(const Scanner&) = delete;
  Scanner& operator=(const Scanner&) = delete;

  /// List, scan and header-audit runs look at every image of an archive; the others
  /// rename archives holding one.
  bool listOrScan() const { return run.options.list || run.options.scan || run.options.auditReport6; }
  /// Every image of an archive is identified on its own: in list and scan
  /// runs, and for a step that takes them one by one.
  bool eachImage() const { return listOrScan() || handsArchivesOver(); }
  /// The step takes every image of an archive on its own and is told when
  /// an archive's images were all handed over (a tidy run, collecting too).
  bool handsArchivesOver() const { return step != nullptr && step->takesEachImage(); }
  const RunOptions& options() const { return run.options; }

  RunState& run;
  const RomTable& table;
  const InfoConfig& config;
  ImageStep* step;
  /// What the run made of each file and member.
  FileRecord& record;
  /// The line of progress a person at a terminal sees.
  ProgressLine progress;
  ImageBuffer buffer;
  /// A whole file read in one piece for a source that parses it (a gzip or
  /// an archive), beside the image buffer its image is unpacked into.
  ImageBuffer fileBuffer;
  /// Opened by the first scan log line, closed with the scanner.
  FILE* scanLog = nullptr;
  /// The images whose identification waits for their hashes, oldest
  /// first from pendingFirst, as a ring (sized by the first).
  std::vector<PendingImage> pending;
  std::size_t pendingFirst = 0;
  std::size_t pendingCount = 0;
  /// Computes the pending images' hashes; started by the first.
  WorkLoop hashLoop;
};
