#include "app/dat_loading.h"

#include <memory>
#include <new>
#include <string>
#include <utility>

#include "app/dat_contents.h"
#include "core/ascii.h"
#include "archive/fetched_file.h"
#include "core/log.h"
#include "dat/dat_reader.h"
#include "platform/platform.h"
#include "romdb/joined_table.h"

namespace {

void refuse(const char* path, const char* why) { logMessage("Cannot read DAT file %s: %s\n", path, why); }

// The second half of a large DAT is read on a thread of its own; without
// one, it is read at once and the result is the same. Memory that runs out
// on that thread is reported on the caller's, where the run can end with a
// message instead of the program ending without one.
class ThreadBeside : public WorkBeside {
 public:
  void start(void (*work)(void*), void* argument) override {
    work_ = work;
    argument_ = argument;
    if (!startWorkThread(&thread_, runWork, this)) runWork(this);
  }
  void wait() override {
    joinWorkThread(&thread_);
    if (outOfMemory_) throw std::bad_alloc();
  }

 private:
  static void runWork(void* self) {
    auto* beside = static_cast<ThreadBeside*>(self);
    try {
      beside->work_(beside->argument_);
    } catch (const std::bad_alloc&) {
      beside->outOfMemory_ = true;
    }
  }

  void (*work_)(void*) = nullptr;
  void* argument_ = nullptr;
  bool outOfMemory_ = false;
  WorkThread thread_;
};

// Two DATs share a database when their names are one file's name, which on
// Windows is without regard to case.
bool shareDatabase(const RomTable& one, const RomTable& other) {
  std::string a = one.databaseFileName(), b = other.databaseFileName();
  return a.size() == b.size() && asciiEqualIgnoringCase(a.data(), b.data(), a.size());
}

}  // namespace

std::unique_ptr<DatTable> loadDatFile(const char* path) {
  std::string fileName;
  DatFile dat;
  DatError error;
  bool read = false;
  {
    FetchedFile data;  // not needed once read
    std::string fault = fetchFileOrZipMember(path, ".dat.xml", datFileLimit, &data);
    if (!fault.empty()) {
      refuse(path, fault.c_str());
      return nullptr;
    }
    fileName = data.name();
    ThreadBeside beside;
    read = readDat(data.data(), data.size(), &dat, &error, &beside);
  }
  if (!read) {
    logMessage("Cannot read DAT file %s: line %lu: %s\n", path, static_cast<unsigned long>(error.line), error.message);
    return nullptr;
  }
  // A DAT without one usable rom (a software list, roms with only MD5) would
  // run as "0 of 0" and overwrite the Miss list.
  if (dat.entries.empty()) {
    refuse(path, "it lists no rom with a size and a CRC-32");
    return nullptr;
  }
  return std::make_unique<DatTable>(datContentsFrom(std::move(dat), fileName));
}

std::unique_ptr<RomTable> loadDatFiles(const std::vector<const char*>& paths) {
  if (paths.size() == 1) return loadDatFile(paths.front());
  std::vector<std::unique_ptr<RomTable>> tables;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    std::unique_ptr<DatTable> table = loadDatFile(paths[i]);
    if (table == nullptr) return nullptr;
    for (std::size_t k = 0; k < tables.size(); ++k) {
      if (!shareDatabase(*tables[k], *table)) continue;
      logMessage("DAT files %s and %s have the same header name (%s): give only one of them ... nothing done\n",
                 paths[k], paths[i], table->datHeaderName().c_str());
      return nullptr;
    }
    tables.push_back(std::move(table));
  }
  return std::make_unique<JoinedTable>(std::move(tables));
}
