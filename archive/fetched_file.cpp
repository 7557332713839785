#include "archive/fetched_file.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

#include "archive/zip_reader.h"
#include "core/byte_source.h"
#include "core/file_names.h"

namespace {

// Room for `size` bytes, not zeroed; false when it cannot be had.
bool makeRoom(std::unique_ptr<unsigned char[]>* room, std::size_t size) {
  room->reset(new (std::nothrow) unsigned char[size == 0 ? 1 : size]);
  return *room != nullptr;
}

// The whole file, read until its end: its real length, whatever a
// directory entry said.
const char* readWholeFile(FILE* file, std::size_t limit, std::unique_ptr<unsigned char[]>* data,
                          std::size_t* size) {
  // The length the system gives is only where the first read aims; the
  // reading goes on to the real end of the file.
  std::size_t room = 65536;
  if (std::fseek(file, 0, SEEK_END) == 0) {
    long length = std::ftell(file);
    if (length > 0 && static_cast<unsigned long>(length) < limit) room = std::size_t(length) + 1;
  }
  std::rewind(file);
  std::size_t used = 0;
  if (!makeRoom(data, room)) return "out of memory";
  for (;;) {
    if (used == room) {
      if (used >= limit) return "file too large";
      std::unique_ptr<unsigned char[]> larger;
      std::size_t grown = std::min(used * 2, limit);
      if (!makeRoom(&larger, grown)) return "out of memory";
      std::copy(data->get(), data->get() + used, larger.get());
      *data = std::move(larger);
      room = grown;
    }
    std::size_t got = std::fread(data->get() + used, 1, room - used, file);
    used += got;
    if (got == 0) break;
  }
  *size = used;
  return std::ferror(file) ? "read error" : nullptr;
}

// A member stored or deflated can be read; other methods (Deflate64, LZMA
// ...) cannot, and are no damage.
const char* readFailure(ZipStatus status) {
  return status == ZipStatus::Unsupported ? "unsupported compression" : "damaged ZIP archive";
}

bool isZip(const unsigned char* data, std::size_t size) { return size >= 2 && data[0] == 'P' && data[1] == 'K'; }

// Counts the wanted members and keeps the first one's name.
const char* findMember(ZipArchive* zip, const char* extensions, std::string* member) {
  int found = 0;
  const ZipEntry* entry = nullptr;
  ZipStatus status;
  while ((status = zipNextEntry(zip, &entry, nullptr)) == ZipStatus::Ok) {
    if (!hasExtension(extensions, entry->name)) continue;
    if (found++ == 0) *member = entry->name;
  }
  if (status != ZipStatus::End) return "damaged ZIP archive";
  if (found == 0) return "the ZIP archive holds no .dat or .xml file";
  return found > 1 ? "the ZIP archive holds more than one .dat or .xml file" : nullptr;
}

// Deflate expands at most 1032 to 1, and the packed bytes lie inside the
// archive: a member claiming more is damaged, judged before any memory is
// taken for what it claims.
bool plausibleSizes(const ZipEntry& entry, std::uint64_t archiveSize) {
  constexpr std::uint64_t largestExpansion = 1032;
  if (entry.compressedSize > archiveSize) return false;
  if (entry.method != 8) return true;
  return entry.uncompressedSize <= (std::uint64_t{entry.compressedSize} + 1) * largestExpansion;
}

const char* readMember(ZipArchive* zip, const std::string& member, std::size_t limit,
                       std::unique_ptr<unsigned char[]>* data, std::size_t* size) {
  const ZipEntry* entry = nullptr;
  while (zipNextEntry(zip, &entry, nullptr) == ZipStatus::Ok) {
    if (member != entry->name) continue;
    if (entry->uncompressedSize > limit) return "file too large";
    if (!plausibleSizes(*entry, zip->source.size())) return "damaged ZIP archive";
    if (!makeRoom(data, entry->uncompressedSize)) return "out of memory";
    *size = entry->uncompressedSize;
    ZipStatus status = zipReadEntry(entry, zip, data->get(), nullptr);
    return status == ZipStatus::Ok ? nullptr : readFailure(status);
  }
  return "damaged ZIP archive";
}

// The archive, whose bytes are in memory already, is listed twice: once to
// find its one member, once to read it, since an entry lasts only until the
// next one is listed. The member goes into a block of its own.
const char* readZipMember(const ByteSource& archive, const char* extensions, std::size_t limit,
                          std::unique_ptr<unsigned char[]>* data, std::size_t* size, std::string* member) {
  ZipArchive* zip = nullptr;
  if (zipOpen(archive, &zip, nullptr) != ZipStatus::Ok) return "damaged ZIP archive";
  const char* fault = findMember(zip, extensions, member);
  zipClose(zip);
  if (fault != nullptr) return fault;
  if (zipOpen(archive, &zip, nullptr) != ZipStatus::Ok) return "damaged ZIP archive";
  fault = readMember(zip, *member, limit, data, size);
  zipClose(zip);
  return fault;
}

}  // namespace

namespace {

// Only a regular file within the limit is opened: a FIFO would block the
// run for ever, and a huge file would be read whole before it is refused.
std::string checkFacts(const char* path, std::size_t limit) {
  FileFacts facts;
  std::string reason;
  if (!fileFacts(path, &facts, &reason)) return "cannot open it: " + reason;
  if (facts.kind == FileKind::Folder) return "it is a folder";
  if (facts.kind != FileKind::Regular) return "it is not a regular file";
  return facts.size > limit ? "file too large" : "";
}

std::string orEmpty(const char* fault) { return fault != nullptr ? fault : ""; }

}  // namespace

std::string fetchFileOrZipMember(const char* path, const char* memberExtensions, std::size_t limit,
                                 FetchedFile* file) {
  file->name_ = path;
  std::string fault = checkFacts(path, limit);
  if (!fault.empty()) return fault;
  if (mapFile(path, limit, &file->mapped_)) {
    if (!isZip(file->data(), file->size())) return "";
    const char* zipFault = readZipMember(ByteSource::inMemory(file->mapped_.data, file->mapped_.size),
                                         memberExtensions, limit, &file->read_, &file->readSize_, &file->name_);
    unmapFile(&file->mapped_);
    return orEmpty(zipFault);
  }
  FILE* opened = openFile(path, "rb");
  if (opened == nullptr) return "cannot open it: " + lastErrorText();
  const char* readFault = readWholeFile(opened, limit, &file->read_, &file->readSize_);
  std::string reason = readFault != nullptr && std::ferror(opened) ? ": " + lastErrorText() : "";
  std::fclose(opened);
  if (readFault != nullptr) return readFault + reason;
  if (!isZip(file->data(), file->size())) return "";
  // The archive's bytes stay here until its member has been read out of
  // them.
  std::unique_ptr<unsigned char[]> archive = std::move(file->read_);
  const std::size_t archiveSize = file->readSize_;
  file->readSize_ = 0;
  return orEmpty(readZipMember(ByteSource::inMemory(archive.get(), archiveSize), memberExtensions, limit,
                               &file->read_, &file->readSize_, &file->name_));
}
