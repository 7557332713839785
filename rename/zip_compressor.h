// The costly half of putting an image in place as a TorrentZip archive:
// deflating it at level 9, done on a thread beside the walk, so that the
// next file is read and identified on the other core meanwhile. One image
// is compressed at a time; the caller places its archive itself.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "archive/torrentzip_writer.h"
#include "platform/platform.h"

class ZipCompressor {
 public:
  ZipCompressor() = default;
  ~ZipCompressor() { wait(); }
  ZipCompressor(const ZipCompressor&) = delete;
  ZipCompressor& operator=(const ZipCompressor&) = delete;

  /// Starts compressing a copy of the image as the one member `memberName`
  /// (on a thread of its own, or at once when none can be had). The last
  /// archive must have been taken with wait().
  void start(const std::string& memberName, const unsigned char* data, std::size_t size);

  /// Waits for the archive; its bytes, empty when writing it failed.
  const std::vector<unsigned char>& wait();

  bool busy() const { return busy_; }

 private:
  static void compress(void* self);

  std::string memberName_;
  std::vector<unsigned char> image_;
  std::vector<unsigned char> archive_;
  WorkThread thread_;
  bool threaded_ = false;
  bool busy_ = false;
};
