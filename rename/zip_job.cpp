/*
 * Does a ZipJob's work on a packing thread: run() takes the image's CRC, writes its TorrentZip
 * archive under a staging name beside the target, and reads the staged file back through the ZIP
 * reader, leaving made_ and failure_ for the walk. The image's copy is let go after run() whether
 * or not it succeeded. discard() and notDurable() later remove the staged file.
 */
#include "rename/zip_job.h"

#include <cstdio>

#include "archive/torrentzip_writer.h"
#include "archive/zip_reader.h"
#include "core/byte_source.h"
#include "core/crc32.h"

PackingSeam packingSeam;

namespace {

// The staged file's bytes, read as any reader would find them on the disk.
bool readWholeFile(const std::string& path, std::size_t size, std::vector<unsigned char>* bytes) {
  FILE* file = openFile(path.c_str(), "rb");
  if (file == nullptr) return false;
  // One byte past the expected size is asked for, so a longer file fails: with size 100, reading
  // 101 bytes fails the check.
  bytes->resize(size + 1);
  std::size_t got = std::fread(bytes->data(), 1, size + 1, file);
  std::fclose(file);
  bytes->resize(got);
  return got == size;
}

}  // namespace

ZipJob::ZipJob(std::string target, std::string memberName, const unsigned char* image, std::size_t size)
    : target_(std::move(target)), memberName_(std::move(memberName)), image_(image, image + size), size_(size) {}


void ZipJob::discard() {
  // make() removes a staged file that failed its check itself, so only a made one is removed here.
  if (made_ && !staged_.empty()) removeFile(staged_.c_str());
  made_ = false;
}

void ZipJob::notDurable(const std::string& reason) {
  discard();
  failure_ = reason;
}

void ZipJob::run() {
  made_ = make();
  // Swapping with an empty vector frees the capacity too, not just the size.
  std::vector<unsigned char>().swap(image_);
}

bool ZipJob::make() {
  crc_ = crc32Of(image_.data(), image_.size());
  std::vector<unsigned char> archive;
  const auto* name = reinterpret_cast<const unsigned char*>(memberName_.data());
  if (writeTorrentZip(name, memberName_.size(), image_.data(), image_.size(), &archive) != TorrentZipStatus::Ok) {
    failure_ = "it cannot be packed as a TorrentZip";
    return false;
  }
  // On failure, writeTemporaryBeside supplies failure_.
  if (!writeTemporaryBeside(target_.c_str(), archive.data(), archive.size(), &staged_, &failure_)) return false;
  if (packingSeam.afterWriting != nullptr) packingSeam.afterWriting(staged_.c_str());
  if (readBack(archive)) return true;
  removeFile(staged_.c_str());
  return false;
}

// The archive as it lies on the disk must give back the image: one member,
// of its name, size and CRC, and nothing else.
bool ZipJob::readBack(const std::vector<unsigned char>& archive) {
  std::vector<unsigned char> bytes;
  // Set before the checks, so every early false return carries this reason.
  failure_ = "the archive written does not read back as the image";
  if (!readWholeFile(staged_, archive.size(), &bytes)) return false;
  // Size and CRC are taken from the bytes as read from the disk.
  archiveSize_ = bytes.size();
  archiveCrc_ = crc32Of(bytes.data(), bytes.size());
  ZipArchive* zip = nullptr;
  ZipProblem problem;
  if (zipOpen(ByteSource::inMemory(bytes.data(), bytes.size()), &zip, &problem) != ZipStatus::Ok) return false;
  const ZipEntry* entry = nullptr;
  // Short-circuiting keeps entry from being read when zipNextEntry fails.
  bool good = zipNextEntry(zip, &entry, &problem) == ZipStatus::Ok && memberName_ == entry->name &&
              entry->uncompressedSize == size_ && entry->crc32 == crc_;
  std::vector<unsigned char> member(size_);
  good = good && zipReadEntry(entry, zip, member.data(), &problem) == ZipStatus::Ok &&
         crc32Of(member.data(), member.size()) == crc_;
  // A second entry must report End: an archive with more than one member fails.
  good = good && zipNextEntry(zip, &entry, &problem) == ZipStatus::End;
  zipClose(zip);
  return good;
}
