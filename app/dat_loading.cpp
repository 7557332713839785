#include "app/dat_loading.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "archive/zip_reader.h"
#include "core/ascii.h"
#include "core/build_constants.h"
#include "core/file_names.h"
#include "core/log.h"
#include "dat/dat_reader.h"
#include "dat/safe_file_name.h"
#include "platform/platform.h"
#include "romdb/dat_table.h"

namespace {

// Bytes that a resize leaves as they are: the file's bytes are read over
// them at once, and zeroing the room of a large DAT first would cost
// nearly as much as reading it.
template <class T>
struct UninitializedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitializedAllocator<U>;
  };
  UninitializedAllocator() = default;
  template <class U>
  UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* place) noexcept {
    ::new (static_cast<void*>(place)) U;
  }
  template <class U, class... Args>
  void construct(U* place, Args&&... args) {
    ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
  }
};

using Bytes = std::vector<unsigned char, UninitializedAllocator<unsigned char>>;

// A database name is kept well inside the path buffers; a cut name keeps
// whole UTF-8 characters.
constexpr std::size_t databaseBaseLimit = 120;

void refuse(const char* path, const char* why) { logMessage("Cannot read DAT file %s: %s\n", path, why); }

bool sameIgnoringCase(const std::string& text, const char* other) {
  if (text.size() != std::strlen(other)) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (asciiLower(text[i]) != asciiLower(other[i])) return false;
  }
  return true;
}

bool isDatMemberName(const char* name) { return hasExtension(".dat.xml", name); }

// The whole file, read until its end: its real length, whatever a
// directory entry said.
const char* readWholeFile(FILE* file, Bytes* data) {
  // The length the system gives is only where the first read aims; the
  // reading goes on to the real end of the file.
  std::size_t expected = 65536;
  if (std::fseek(file, 0, SEEK_END) == 0) {
    long length = std::ftell(file);
    if (length > 0 && static_cast<unsigned long>(length) < datFileLimit) expected = std::size_t(length) + 1;
  }
  std::rewind(file);
  std::size_t used = 0;
  for (;;) {
    if (used == data->size()) {
      if (used >= datFileLimit) return "file too large";
      data->resize(used == 0 ? expected : std::min(used * 2, datFileLimit));
    }
    std::size_t got = std::fread(data->data() + used, 1, data->size() - used, file);
    used += got;
    if (got == 0) break;
  }
  data->resize(used);
  return std::ferror(file) ? "read error" : nullptr;
}

bool isZip(const unsigned char* data, std::size_t size) { return size >= 2 && data[0] == 'P' && data[1] == 'K'; }

// Counts the DAT members and keeps the first one's name.
const char* findDatMember(ZipArchive* zip, std::string* member) {
  int found = 0;
  const ZipEntry* entry = nullptr;
  ZipStatus status;
  while ((status = zipNextEntry(zip, &entry, nullptr)) == ZipStatus::Ok) {
    if (!isDatMemberName(entry->name)) continue;
    if (found++ == 0) *member = entry->name;
  }
  if (status != ZipStatus::End) return "damaged ZIP archive";
  if (found == 0) return "the ZIP archive holds no .dat or .xml file";
  return found > 1 ? "the ZIP archive holds more than one .dat or .xml file" : nullptr;
}

const char* readMember(ZipArchive* zip, const std::string& member, Bytes* data) {
  const ZipEntry* entry = nullptr;
  while (zipNextEntry(zip, &entry, nullptr) == ZipStatus::Ok) {
    if (member != entry->name) continue;
    if (entry->uncompressedSize > datFileLimit) return "file too large";
    data->resize(entry->uncompressedSize);
    if (zipReadEntry(entry, zip, data->data(), nullptr) != ZipStatus::Ok) return "damaged ZIP archive";
    return nullptr;
  }
  return "damaged ZIP archive";
}

// The archive is listed twice: once to find its one DAT member, once to
// read it, since an entry lasts only until the next one is listed.
const char* readZipMember(const char* path, Bytes* data, std::string* member) {
  ZipArchive* zip = nullptr;
  if (zipOpen(path, &zip, nullptr) != ZipStatus::Ok) return "damaged ZIP archive";
  const char* fault = findDatMember(zip, member);
  zipClose(zip);
  if (fault != nullptr) return fault;
  if (zipOpen(path, &zip, nullptr) != ZipStatus::Ok) return "damaged ZIP archive";
  fault = readMember(zip, *member, data);
  zipClose(zip);
  return fault;
}

// A DAT's bytes: the file mapped where it can be, since a large DAT read
// into fresh memory costs more than all the rest of its loading; else read
// (a ZIP member, a file that cannot be mapped).
struct DatBytes {
  MappedFile mapped;
  Bytes read;
  DatBytes() = default;
  DatBytes(const DatBytes&) = delete;
  DatBytes& operator=(const DatBytes&) = delete;
  ~DatBytes() { unmapFile(&mapped); }
  const unsigned char* data() const { return mapped.data != nullptr ? mapped.data : read.data(); }
  std::size_t size() const { return mapped.data != nullptr ? mapped.size : read.size(); }
};

// The DAT's bytes and the name of the file that held them (the member's
// name for a ZIP archive).
const char* readDatBytes(const char* path, DatBytes* bytes, std::string* fileName) {
  *fileName = path;
  if (mapFile(path, datFileLimit, &bytes->mapped)) {
    if (!isZip(bytes->data(), bytes->size())) return nullptr;
    unmapFile(&bytes->mapped);
    return readZipMember(path, &bytes->read, fileName);
  }
  FILE* file = openFile(path, "rb");
  if (file == nullptr) return "cannot open it";
  const char* fault = readWholeFile(file, &bytes->read);
  std::fclose(file);
  if (fault != nullptr || !isZip(bytes->data(), bytes->size())) return fault;
  bytes->read.clear();
  return readZipMember(path, &bytes->read, fileName);
}

std::string baseNameWithoutExtension(const std::string& path) {
  std::size_t start = path.find_last_of("/\\");
  std::string name = start == std::string::npos ? path : path.substr(start + 1);
  std::size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Named after the DAT's header, so that a newer DAT of the same set finds
// the same file; never the built-in table's name.
std::string databaseBaseFor(const DatFile& dat, const std::string& fileName) {
  std::string base = safeFileName(dat.name.empty() ? baseNameWithoutExtension(fileName) : dat.name);
  if (base.size() > databaseBaseLimit) {
    std::size_t cut = databaseBaseLimit;
    while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xc0) == 0x80) --cut;
    base = safeFileName(base.substr(0, cut));
  }
  if (sameIgnoringCase(base, programName)) base += " (DAT)";
  return base;
}

DatTable tableFrom(DatFile&& dat, const std::string& fileName) {
  DatTable table;
  table.databaseBase = databaseBaseFor(dat, fileName);
  table.gameNames = std::move(dat.games);
  for (std::size_t game : dat.gamesNotFileNames) {
    table.fileNames.push_back(DatFileName{static_cast<std::uint32_t>(game), safeFileName(table.gameNames[game])});
  }
  table.roms = std::move(dat.entries);
  return table;
}

// The second half of a large DAT is read on a thread of its own; without
// one, it is read at once and the result is the same.
class ThreadBeside : public WorkBeside {
 public:
  void start(void (*work)(void*), void* argument) override {
    if (!startWorkThread(&thread_, work, argument)) work(argument);
  }
  void wait() override { joinWorkThread(&thread_); }

 private:
  WorkThread thread_;
};

}  // namespace

bool loadDatFile(const char* path) {
  std::string fileName;
  DatFile dat;
  DatError error;
  bool read = false;
  {
    DatBytes data;  // not needed once read
    if (const char* fault = readDatBytes(path, &data, &fileName)) {
      refuse(path, fault);
      return false;
    }
    ThreadBeside beside;
    read = readDat(data.data(), data.size(), &dat, &error, &beside);
  }
  if (!read) {
    logMessage("Cannot read DAT file %s: line %lu: %s\n", path, static_cast<unsigned long>(error.line), error.message);
    return false;
  }
  useDatTable(tableFrom(std::move(dat), fileName));
  return true;
}
