#include "app/dat_loading.h"

#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "archive/fetched_file.h"
#include "core/ascii.h"
#include "core/build_constants.h"
#include "core/log.h"
#include "dat/dat_reader.h"
#include "dat/safe_file_name.h"
#include "platform/platform.h"

namespace {

// A database name is kept well inside the path buffers; a cut name keeps
// whole UTF-8 characters.
constexpr std::size_t databaseBaseLimit = 120;

void refuse(const char* path, const char* why) { logMessage("Cannot read DAT file %s: %s\n", path, why); }

bool sameIgnoringCase(const std::string& text, const char* other) {
  return text.size() == std::strlen(other) && asciiEqualIgnoringCase(text.data(), other, text.size());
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

DatContents contentsFrom(DatFile&& dat, const std::string& fileName) {
  DatContents contents;
  contents.databaseBase = databaseBaseFor(dat, fileName);
  contents.gameNames = std::move(dat.games);
  for (std::size_t game : dat.gamesNotFileNames) {
    contents.fileNames.push_back(
        DatFileName{static_cast<std::uint32_t>(game), safeFileName(contents.gameNames[game])});
  }
  contents.roms = std::move(dat.entries);
  return contents;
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

std::unique_ptr<DatTable> loadDatFile(const char* path) {
  std::string fileName;
  DatFile dat;
  DatError error;
  bool read = false;
  {
    FetchedFile data;  // not needed once read
    if (const char* fault = fetchFileOrZipMember(path, ".dat.xml", datFileLimit, &data)) {
      refuse(path, fault);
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
  return std::make_unique<DatTable>(contentsFrom(std::move(dat), fileName));
}
