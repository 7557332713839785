// DAT reading benchmark: makes a DAT of ENTRIES roms (two per game, names
// like those of published DATs) in both formats and times readDat on each,
// from memory, best of 5.
//   dat_parse_bench [ENTRIES [FOLDER]]   (default 100000; with FOLDER the two
//                                          generated files are left there)
// Prints one line per format: size, best wall-clock time, MB/s and best
// processor time.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include "dat/dat_reader.h"
#include "support/dat_writer.h"

namespace {

DatFile makeDat(std::size_t entries, DatRomNames* romNames) {
  DatFile dat;
  dat.name = "Benchmark - Generated";
  dat.description = "Benchmark - Generated (" + std::to_string(entries) + " roms)";
  dat.version = "20240101-000000";
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < entries; ++i) {
    if (i % 2 == 0) {
      dat.games.push_back("Generated Game " + std::to_string(i / 2) + " (USA, Europe) (Rev " +
                          std::to_string(i % 7) + ") & Friends'");
    }
    state = state * 1103515245u + 12345u;
    DatEntry entry;
    entry.game = static_cast<std::uint32_t>(dat.games.size() - 1);
    romNames->push_back(std::string(dat.games[entry.game]) + " (Track " + std::to_string(i % 2 + 1) + ").a78");
    entry.size = 16384 + (state >> 16) % 131072;
    entry.crc = state ^ static_cast<std::uint32_t>(i * 2654435761u);
    dat.entries.push_back(entry);
  }
  return dat;
}

struct Times {
  double wall = 1e9;
  double cpu = 1e9;
};

// Best wall-clock and best processor time of 5 readings; on a busy machine
// the processor time is the steadier figure.
Times bestTimes(const std::string& text, std::size_t expected) {
  Times best;
  for (int run = 0; run < 5; ++run) {
    DatFile dat;
    DatError error;
    auto start = std::chrono::steady_clock::now();
    std::clock_t cpuStart = std::clock();
    bool ok = readDat(reinterpret_cast<const unsigned char*>(text.data()), text.size(), &dat, &error);
    double cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    if (!ok || dat.entries.size() != expected) {
      std::fprintf(stderr, "dat_parse_bench: reading failed: line %zu: %s\n", error.line, error.message);
      std::exit(1);
    }
    if (wall.count() < best.wall) best.wall = wall.count();
    if (cpu < best.cpu) best.cpu = cpu;
  }
  return best;
}

void timeFormat(const char* format, const std::string& text, std::size_t entries) {
  Times best = bestTimes(text, entries);
  double megabytes = static_cast<double>(text.size()) / (1024.0 * 1024.0);
  std::printf("%-4s DAT, %zu entries, %.1f MB: %.3f s (%.0f MB/s), processor time %.3f s\n", format,
              entries, megabytes, best.wall, megabytes / best.wall, best.cpu);
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t entries = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
  DatRomNames romNames;
  DatFile dat = makeDat(entries, &romNames);
  std::string xml = xmlDatText(dat, &romNames);
  std::string text = textDatText(dat, &romNames);
  if (argc > 2) {
    std::ofstream(std::string(argv[2]) + "/bench.xml", std::ios::binary) << xml;
    std::ofstream(std::string(argv[2]) + "/bench.dat", std::ios::binary) << text;
  }
  timeFormat("XML", xml, entries);
  timeFormat("text", text, entries);
  return 0;
}
