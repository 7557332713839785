/*
 * Makes repeatable test inputs from a seed, gives out paths in a per-process temporary folder, and
 * runs node-unrar-js through a script to cross-check archives. Every generator draws from the same
 * linear congruential step, so one seed always yields the same bytes. outsideExtract first checks
 * that node and the package are there, then parses the script's output line by line into members
 * or error text.
 */
#include "support/rar_test_support.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

#include "support/temp_folder.h"

namespace rartest {

namespace {

// Linear congruential step; the low 8 bits, the least random ones, are dropped from the result.
std::uint32_t nextRandom(std::uint32_t* state) {
  *state = *state * 1664525u + 1013904223u;
  return *state >> 8;
}

// An environment variable overrides the module folder; otherwise it lies under HOME, or starts at
// the root when HOME is unset.
std::string nodeModules() {
  const char* env = getenv("NUVO_NODE_MODULES");
  if (env != nullptr && *env != '\0') return env;
  const char* home = getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.cache/nuvo-node/node_modules";
}

}  // namespace

std::vector<std::uint8_t> textData(std::size_t size, std::uint32_t seed) {
  static const char* words[] = {"the ", "cartridge ", "of ", "atari ", "seven ", "thousand ",
                                "eight ", "hundred ", "image ", "header ", "signature ",
                                "bank ", "switching ", "pokey ", "maria ", "\n", "score: ",
                                "0123 ", "ROM ", "dump "};
  std::vector<std::uint8_t> out;
  std::uint32_t state = seed;
  while (out.size() < size) {
    std::uint32_t r = nextRandom(&state);
    // About one draw in 29 emits bits 5 to 12 of the draw as a single byte, which may fall outside
    // the vocabulary.
    if (r % 29 == 0) {
      out.push_back(std::uint8_t(r >> 5));  // a stray byte now and then
      continue;
    }
    const char* w = words[r % 20];
    out.insert(out.end(), w, w + std::strlen(w));
  }
  // The last word can overshoot the requested size, so the output is cut back to exactly size
  // bytes.
  out.resize(size);
  return out;
}

std::vector<std::uint8_t> audioData(std::size_t size, int channels, std::uint32_t seed) {
  std::vector<std::uint8_t> out(size);
  std::uint32_t state = seed;
  for (std::size_t i = 0; i < size; ++i) {
    // Samples interleave: byte i belongs to channel i % channels at time i / channels, and each
    // channel has its own frequencies.
    int c = int(i % std::size_t(channels));
    double t = double(i / std::size_t(channels));
    double v = 60 * std::sin(t * (0.01 + 0.013 * c)) + 30 * std::sin(t * 0.0021 * (c + 1));
    v += double(nextRandom(&state) % 9) - 4;
    // The waves and noise stay within about ±94, so samples lie roughly between 34 and 222 around
    // the midpoint 128.
    out[i] = std::uint8_t(int(128 + v) & 0xFF);
  }
  return out;
}

std::vector<std::uint8_t> noiseData(std::size_t size, std::uint32_t seed) {
  std::vector<std::uint8_t> out(size);
  std::uint32_t state = seed;
  for (auto& b : out) b = std::uint8_t(nextRandom(&state));
  return out;
}

std::string tempPath(const std::string& name) {
  // A function-local static: made on the first call and removed, with all its contents, when the
  // process exits.
  static const TempFolder folder("nuvo-rar-");
  return folder / name;
}

bool outsideExtract(const std::string& archive, std::vector<OutsideMember>* members,
                    std::string* error, std::string* skipReason) {
  members->clear();
  error->clear();
  std::string modules = nodeModules();
  struct stat info;
  // A missing node or package counts as a skip rather than a failure: false is returned with only
  // skipReason set.
  if (system("node --version > /dev/null 2>&1") != 0) {
    *skipReason = "node not found";
    return false;
  }
  if (stat((modules + "/node-unrar-js/package.json").c_str(), &info) != 0) {
    *skipReason = "node-unrar-js not installed in " + modules +
                  " (run tests/tools/install-node-unrar.sh)";
    return false;
  }
  // Each path is wrapped in single quotes for the shell, so the archive path and module folder
  // must not contain a single quote.
  std::string command = "NUVO_NODE_MODULES='" + modules + "' node '" NUVO_SOURCE_DIR
                        "/tests/tools/unrar-crc.js' '" + archive + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    *skipReason = "cannot run node";
    return false;
  }
  char line[1024];
  while (fgets(line, sizeof line, pipe) != nullptr) {
    line[strcspn(line, "\n")] = '\0';
    OutsideMember m;
    unsigned size = 0, crc = 0;
    int offset = 0;
    // A line reading OK, a decimal size, a hex CRC and a name becomes a member; %n records where
    // the name starts, so names keep their spaces. Every other line is appended to error.
    if (sscanf(line, "OK %u %x %n", &size, &crc, &offset) == 2) {
      m.size = size;
      m.crc = crc;
      m.name = line + offset;
      members->push_back(m);
    } else {
      *error += line;
    }
  }
  // A nonzero exit sets an error only when no output line already gave one; true is returned
  // either way, since the tool did run.
  if (pclose(pipe) != 0 && error->empty()) *error = "node-unrar-js failed";
  return true;
}

}  // namespace rartest
