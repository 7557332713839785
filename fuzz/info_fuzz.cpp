// libFuzzer target for the info configuration reader: the input is written
// as NuvoInfo.cfg in infoFileDir and read as a run reads it at start-up.
// Whatever the file holds, every record must come out terminated and in the
// shape the readers of the records rely on.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/log.h"
#include "core/run_options.h"
#include "core/run_state.h"
#include "core/text.h"
#include "fuzz_scratch.h"
#include "info/info_file.h"
#include "platform/platform.h"

namespace {

bool terminated(const char* text, std::size_t size) { return std::memchr(text, '\0', size) != nullptr; }

bool plain(const char* text) {
  for (; *text != '\0'; ++text) {
    unsigned char c = static_cast<unsigned char>(*text);
    if (c < 32 || c > 127) return false;
  }
  return true;
}

// A pattern ends at the line's first ":"; a folder is plain text without
// ";" and ends in the system's separator.
bool wellFormed(const InfoPattern& record) {
  if (!terminated(record.pattern, sizeof record.pattern) || !terminated(record.folder, sizeof record.folder) ||
      !terminated(record.extension, sizeof record.extension))
    return false;
  std::size_t length = std::strlen(record.folder);
  if (length > 0 && record.folder[length - 1] != pathSeparator[0]) return false;
  return std::strchr(record.pattern, ':') == nullptr && std::strchr(record.folder, ';') == nullptr &&
         plain(record.folder);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static RunFolders folders;
  static MessageLog quiet(true, false, folders);
  char infoFolder[programDirSize];
  formatText(infoFolder, sizeof infoFolder, "%s%s", fuzzScratchFolder().c_str(), pathSeparator);
  if (writeFuzzInput("NuvoInfo.cfg", data, size).empty()) return 0;
  InfoConfig config = readInfoFile(infoFolder, RunOptions().sectionTag);
  if (!config.loaded) __builtin_trap();
  const std::string& extension = config.imageExtension;
  if (extension.size() >= imageExtensionSize || extension[0] != '.' || !plain(extension.c_str())) __builtin_trap();
  if (config.patterns.size() > maxInfoPatterns) __builtin_trap();
  for (const InfoPattern& record : config.patterns) {
    if (!wellFormed(record)) __builtin_trap();
  }
  return 0;
}
