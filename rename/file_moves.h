// The moves every placement is made of: a move that never replaces a file
// and checks that the file is still the one read; numbered variants of a
// taken path; folder creation that tells a failure from a folder already
// there.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "core/run_state.h"
#include "platform/platform.h"

/// Moves an identified file: with its identity, only while its name still
/// names what was read (else Changed); never replacing. For any other
/// failure *reason gets the system's words.
MoveResult moveIdentified(const char* from, const char* to, const FileIdentity* identity, std::string* reason);

/// Told of every move a run is about to make (never a preview's), for as
/// long as it stands: the placement journal writes down each name a staged
/// archive is tried under. One at a time, on the walk's thread.
class MoveWatch {
 public:
  explicit MoveWatch(std::function<void(const char* from, const char* to)> told);
  ~MoveWatch();
  MoveWatch(const MoveWatch&) = delete;
  MoveWatch& operator=(const MoveWatch&) = delete;
};

/// Lets a source a "zip" run packed go: into the trash folder beside the
/// rename folder (numbered while taken), so that undo can bring it back,
/// or, with "purge", removed for good. Only while `path` still names the
/// file of `identity` (when given). False when it stays.
bool removePackedSource(const RunState& run, const char* path, const FileIdentity* identity);

/// The next numbered variant of a path, in place (its last two characters
/// count up: .a78, .a79 ... .a99; .zip, .zi0 ... .z99); false after "Out of
/// temp filenames!".
bool nextNumberedName(std::string* path);

/// Moves files to numbered variants of a path while the plain one is
/// taken. Remembers, per path, how many variants from the first on this
/// run knows to be taken: files are only ever added to the duplicates
/// folder, so those are not asked for again.
class NumberedMoves {
 public:
  /// Moves fileName to targetPath; while that target is taken, tries its
  /// numbered variants (each checked as a file name before it is used).
  /// The result of the last try: AlreadyExists or AccessDenied when the
  /// numbers ran out. `identity`, `reason`: as for moveIdentified.
  MoveResult move(const std::string& targetPath, const char* fileName, const FileIdentity* identity,
                  std::string* reason);
  /// The path of the last move that placed a file.
  const std::string& lastPlaced() const { return lastPlaced_; }

 private:
  std::map<std::string, int> takenVariants_;
  std::string lastPlaced_;
};

/// Creates one folder; 1 when it exists afterwards, 0 after "Error creating
/// dir" (*reason, when given, then holds the system's words).
int createFolder(const char* path, std::string* reason = nullptr);

/// The folder part of a target: the rename folder or the duplicates folder
/// with the separator, or "." and the separator in place.
std::string folderPrefix(const char* folder);

/// True when the files at `a` and `b` hold the same bytes (both readable,
/// of one size).
bool sameContents(const std::string& a, const std::string& b);
