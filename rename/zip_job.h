// Making one image's TorrentZip archive beside the walk: deflated at level
// 9, written under a staging name in the folder of its target, made
// durable, and read back with the program's own ZIP reader, whose one
// member must be the image by name, size and CRC. Only then is the archive
// handed back to be put in place, and only once it is in place may the
// image's source go. The work runs on a thread of its own when one can be
// had, so the walk reads on meanwhile; it says nothing itself (messages
// belong to the walk's thread): failure() tells what went wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

class ZipJob {
 public:
  /// Copies the image: the caller's buffer is reused for the next one.
  ZipJob(std::string target, std::string memberName, const unsigned char* image, std::size_t size);
  ~ZipJob();
  ZipJob(const ZipJob&) = delete;
  ZipJob& operator=(const ZipJob&) = delete;

  /// Starts the work, on a thread when one can be had, else at once.
  void start();
  /// Waits for the work: true when the staged archive is whole and checked.
  bool wait();

  const std::string& target() const { return target_; }
  const std::string& memberName() const { return memberName_; }
  /// The staged archive's path, once wait() was true.
  const std::string& staged() const { return staged_; }
  /// Why the archive could not be made, once wait() was false.
  const std::string& failure() const { return failure_; }
  /// Removes the staged archive when it was not put in place.
  void discard();

 private:
  static void work(void* self);
  bool make();
  bool readBack(const std::vector<unsigned char>& archive);

  std::string target_;
  std::string memberName_;
  std::vector<unsigned char> image_;
  std::uint32_t crc_ = 0;
  std::string staged_;
  std::string failure_;
  bool made_ = false;
  WorkThread thread_;
  bool threaded_ = false;
  bool waited_ = true;
};
