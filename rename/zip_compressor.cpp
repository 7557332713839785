/*
 * Compresses one image into a TorrentZip archive from a private copy, on a work thread when one
 * starts and at once otherwise; wait() joins and hands back the bytes.
 */
#include "rename/zip_compressor.h"

void ZipCompressor::compress(void* self) {
  auto* compressor = static_cast<ZipCompressor*>(self);
  const std::string& name = compressor->memberName_;
  const std::vector<unsigned char>& image = compressor->image_;
  TorrentZipStatus status =
      writeTorrentZip(reinterpret_cast<const unsigned char*>(name.data()), name.size(), image.data(), image.size(),
                      &compressor->archive_);
  // Clearing makes an empty archive the failure sign that wait() hands back.
  if (status != TorrentZipStatus::Ok) compressor->archive_.clear();
}

void ZipCompressor::start(const std::string& memberName, const unsigned char* data, std::size_t size) {
  // A running thread still reads memberName_ and image_, so it is joined before they change.
  wait();
  memberName_ = memberName;
  image_.assign(data, data + size);
  busy_ = true;
  threaded_ = startWorkThread(&thread_, compress, this);
  if (!threaded_) compress(this);
}

const std::vector<unsigned char>& ZipCompressor::wait() {
  if (threaded_) joinWorkThread(&thread_);
  threaded_ = false;
  busy_ = false;
  return archive_;
}
