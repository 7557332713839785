// A preview's view of the tree: the tree as it is, with the changes the run
// would have made so far laid over it. Placement asks it instead of the
// file system, so that every later decision (a name already taken, a
// duplicate's number) is the one the real run would take; nothing is ever
// changed. It keeps the plan, file by file, and says it at the end.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/run_state.h"
#include "platform/platform.h"

class PreviewTree {
 public:
  explicit PreviewTree(const RunState& run) : run_(run) {}

  /// As moveIdentified would move `from` to `to`, never replacing.
  MoveResult move(const std::string& from, const std::string& to, const FileIdentity* identity);
  /// As createFolder would make `path`: 1 when it (would) exist after.
  int makeFolder(const std::string& path);
  /// Whether `path` names a file in the tree as the run would leave it.
  bool exists(const std::string& path) const;

  /// An archive the run would make of `source` (a member `member` of it,
  /// or the whole file when empty) for `target`: the path it would be
  /// staged under, to be moved with move().
  std::string staged(const std::string& source, const std::string& member);
  /// The bytes the archive last staged would hold (the run compares them
  /// with an archive already standing at its target).
  void holds(const std::string& staged, std::vector<unsigned char> bytes);
  /// Whether the file at `path`, untouched by the run so far, holds exactly
  /// what the archive staged at `staged` would.
  bool holdsSame(const std::string& staged, const std::string& path) const;
  /// The archive staged at `staged` stands already at `at`: nothing moves,
  /// and `source` goes when `sourceGoes`.
  void alreadyThere(const std::string& staged, const std::string& at, bool sourceGoes);
  /// `source` would go once its archive is in place.
  void removes(const std::string& source);
  /// An archive would stay, and why.
  void keeps(const std::string& source, const std::string& why);
  /// An archive all of whose images were packed would go.
  void removesArchive(const std::string& source, std::size_t images);

  /// Says the plan, one line per file, and the counts.
  void print() const;

 private:
  enum class Kind { Move, Pack, AlreadyThere, Keep, RemoveArchive };
  struct Step {
    Kind kind = Kind::Move;
    std::string source;  // as shown: relative to the start folder
    std::string member;
    std::string at;      // where it ends up (absolute)
    std::string why;
    std::size_t images = 0;
    bool sourceGoes = false;
  };
  std::string absolute(const std::string& path) const;
  std::string shown(const std::string& absolutePath) const;
  std::string lineOf(const Step& step) const;

  const RunState& run_;
  // Absolute paths gone from the tree, and those added to it.
  std::set<std::string> removed_;
  std::set<std::string> added_;
  std::set<std::string> folders_;
  std::vector<Step> plan_;
  // The step of the file at each added path.
  std::map<std::string, std::size_t> stepAt_;
  std::size_t staged_ = 0;
  // The last staged archive's path and bytes: one at a time, since each is
  // placed before the next image is packed.
  std::string lastStaged_;
  std::vector<unsigned char> lastBytes_;
};

/// The preview of the run in progress, or null when the run changes the
/// tree for real.
PreviewTree* activePreview();
void setActivePreview(PreviewTree* preview);
