// Making one image's TorrentZip archive beside the walk: deflated at level
// 9, written under a staging name in the folder of its target, and read
// back with the program's own ZIP reader, whose one member must be the
// image by name, size and CRC. Only then is the archive handed back; the
// pipeline makes it durable (many at once), puts it in place, and only
// once it is in place may the image's source go. The work runs on one of
// the run's packing threads (WorkerPool), so the walk reads on meanwhile;
// it says nothing itself (messages belong to the walk's thread): failure()
// tells what went wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "rename/placement_journal.h"
#include "rename/worker_pool.h"

/// Lets a test damage a staged archive between its writing and its
/// reading back, as a failing disk would.
struct PackingSeam {
  void (*afterWriting)(const char* staged) = nullptr;
};
extern PackingSeam packingSeam;

class ZipJob : public PoolTask {
 public:
  /// Copies the image: the caller's buffer is reused for the next one.
  ZipJob(std::string target, std::string memberName, const unsigned char* image, std::size_t size);
  ZipJob(const ZipJob&) = delete;
  ZipJob& operator=(const ZipJob&) = delete;

  /// The work: packs, writes and reads back (on a packing thread).
  void run() override;
  /// Once the work is done: true when the staged archive is whole and
  /// checked.
  bool made() const { return made_; }

  const std::string& target() const { return target_; }
  const std::string& memberName() const { return memberName_; }
  /// The staged archive's path, once made() is true.
  const std::string& staged() const { return staged_; }
  /// The staged archive, its target and what it holds (its size and the
  /// CRC-32 of its bytes as read back), once made() is true.
  StagedArchive archive() const { return StagedArchive{staged_, target_, archiveSize_, archiveCrc_}; }
  /// Why the archive could not be made, once made() is false.
  const std::string& failure() const { return failure_; }
  /// Removes the staged archive when it was not put in place.
  void discard();
  /// The staged archive could not be made durable: it goes, and `reason`
  /// becomes the failure.
  void notDurable(const std::string& reason);

 private:
  bool make();
  bool readBack(const std::vector<unsigned char>& archive);

  std::string target_;
  std::string memberName_;
  // The image's copy is let go once the archive is made: jobs wait in a
  // batch for their sync, and memory must not grow with it.
  std::vector<unsigned char> image_;
  std::size_t size_ = 0;
  std::uint32_t crc_ = 0;
  std::uint64_t archiveSize_ = 0;
  std::uint32_t archiveCrc_ = 0;
  std::string staged_;
  std::string failure_;
  bool made_ = false;
};
