// Writes the seed inputs of every fuzz target into SEEDS/NAME, NAME being
// the target's name without "_fuzz" (make seeds and make fuzz run it with
// fuzz/seeds):
//
//   fuzz_seeds SEEDS
//
// The info, gzip and header seeds are made here, the others in archive_seeds.cpp
// and from the DAT samples of the tests.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_seeds.h"
#include "support/a78_image.h"
#include "support/dat_samples.h"
#include "support/zip_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t colorSelectorCrc = 0xd98bc2f8;

// The README's example.
const char* const readmeConfig =
    "# NuvoInfo.cfg\n[A7800]\n*0123456789:Numbers\n(PAL):PAL\n(Prototype):Prototypes;a78;N\n"
    "(PD):Homebrew\n*ABCDEFGHIJKLM:A-M\n*NOPQRSTUVWXYZ:N-Z\n";

// Every kind of line the reader tells apart, in and out of the section.
std::string everyKindOfLine() {
  std::string text = "EXT=.bin\n[OTHER]\nX:Y\n[A7800] trailing words\n# comment\nEXT=bin\nEXT=.a78.bin\nEXT=\n";
  text += "Dig*Dug:Arcade\\Classics;bin;N\nFoo : Bar\r\nX:Y;.bin\nX:Y;abcdef;n\n:Lost\n[Foo]:Bar\nA:B:C\n";
  text += "X:Fo\x01o;bin\nX:F\xe9;bin\nno colon here\nab\n\n";
  text += "X:" + std::string(300, 'l') + "\n";
  text += std::string("X:Nul\0after;bin\n", 16);
  text += "[B7800]\nZ:Skipped\n[A7800]\nAgain:There;a7;no\n";
  return text;
}

// More pattern lines than the table holds.
std::string tooManyPatterns() {
  std::string text = "[A7800]\n";
  for (int i = 0; i < 1000; ++i) text += "P" + std::to_string(i) + ":F" + std::to_string(i % 7) + "\n";
  return text;
}

void put32(std::string* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) *out += static_cast<char>(value >> (8 * i));
}

// One gzip member: header with the given flags and the fields they call
// for, the raw deflate stream at `level`, the CRC-32 and ISIZE (or a stated
// size that lies).
std::string gzipMember(const std::string& data, int level, unsigned char flags = 0, long statedSize = -1) {
  std::string out("\x1f\x8b\x08", 3);
  out += static_cast<char>(flags);
  out += std::string("\0\0\0\0\0\x03", 6);
  if (flags & 0x04) out += std::string("\x04\0AB\0\0", 6);  // FEXTRA: one empty subfield
  if (flags & 0x08) out += std::string("game.a78\0", 9);        // FNAME
  if (flags & 0x10) out += std::string("a comment\0", 10);      // FCOMMENT
  if (flags & 0x02) {                                           // FHCRC: low half of the header's CRC
    std::uint32_t crc = crc32(0L, reinterpret_cast<const Bytef*>(out.data()), static_cast<uInt>(out.size()));
    out += static_cast<char>(crc);
    out += static_cast<char>(crc >> 8);
  }
  out += deflateRaw(data, level);
  put32(&out, crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
  put32(&out, static_cast<std::uint32_t>(statedSize >= 0 ? statedSize : long(data.size())));
  return out;
}

// The header audit's input: a byte for the table's TV system, then a
// header: the test images' version 1 one, and a whole version 4 one.
Seeds headerSeeds() {
  std::string plain = makeA78Image(16512, colorSelectorCrc).substr(0, 128);
  std::string full = plain;
  full[0] = 4;
  full.replace(17, 4, "Demo");
  full[51] = 0x40;
  full[54] = 0x02;
  full[64] = 1;
  full[67] = 0x05;
  full.replace(100, 28, "ACTUAL CART DATA STARTS HERE");
  return {{"v1.bin", std::string(1, '\0') + plain}, {"v4-pal.bin", std::string(1, '\1') + full}};
}

Seeds infoSeeds() {
  return {{"readme.cfg", readmeConfig}, {"every-kind.cfg", everyKindOfLine()}, {"too-many.cfg", tooManyPatterns()}};
}

Seeds gzipSeeds() {
  const std::string small = makeA78Image(8320, colorSelectorCrc, 1);
  const std::string large = makeA78Image(32896, colorSelectorCrc, 2);
  return {
      {"image.gz", gzipMember(small, 9)},
      {"stored.gz", gzipMember(large, 0)},
      {"all-header-fields.gz", gzipMember(small, 6, 0x1e)},
      {"two-members.gz", gzipMember(small.substr(0, 4000), 9) + gzipMember(small.substr(4000), 1)},
      {"size-lies.gz", gzipMember(small, 9, 0, 147584)},
      {"wrong-size.gz", gzipMember(makeA78Image(4000, colorSelectorCrc, 3), 9)},
      {"magic-only.gz", std::string("\x1f\x8b", 2)},
  };
}

// The readers' good samples, and an entity definition that must be refused.
Seeds xmlDatSeeds() {
  Seeds seeds;
  for (const DatSample& sample : goodXmlDats()) seeds.push_back({"good" + std::to_string(seeds.size()) + ".xml", sample.text});
  seeds.push_back({"doctype-entity.xml", "<!DOCTYPE d [\n<!ENTITY e \"x\">\n]>\n<d>&e;</d>\n"});
  return seeds;
}

Seeds textDatSeeds() {
  Seeds seeds;
  for (const DatSample& sample : goodTextDats()) seeds.push_back({"good" + std::to_string(seeds.size()) + ".dat", sample.text});
  return seeds;
}

bool writeSeeds(const fs::path& folder, const Seeds& seeds) {
  std::error_code error;
  fs::create_directories(folder, error);
  for (const auto& [name, bytes] : seeds) {
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.flush()) {
      std::fprintf(stderr, "fuzz_seeds: cannot write %s\n", (folder / name).string().c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds SEEDS_FOLDER\n");
    return 2;
  }
  const fs::path seeds = argv[1];
  const std::pair<const char*, Seeds> targets[] = {
      {"info", infoSeeds()},          {"gzip", gzipSeeds()},     {"zip", zipSeeds()},
      {"rar_list", rarSeeds()},       {"rar_extract", rarSeeds()}, {"dat_xml", xmlDatSeeds()},
      {"dat_text", textDatSeeds()},   {"a78_header", headerSeeds()},
  };
  for (const auto& [name, list] : targets) {
    if (!writeSeeds(seeds / name, list)) return 1;
  }
  return 0;
}
