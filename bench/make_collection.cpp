// Writes generated collections for the demo and the benchmarks. Every image
// is synthetic: a header and pseudo-random data, steered to a table CRC
// where it should be a known image.
//
//   make_collection demo FOLDER              a small collection to try
//   make_collection plain FOLDER COUNT       COUNT images in 20 sub-folders,
//                                            90% plain, 10% gzip, 3/4 known
//   make_collection zip FOLDER COUNT MULTI   COUNT one-image ZIP archives
//                                            and MULTI with several images
//   make_collection dupes FOLDER COUNT       COUNT images in FOLDER itself,
//                                            4/5 copies of known images (each
//                                            entry about COUNT/160 times,
//                                            every file its own bytes)
//   make_collection packable FOLDER COUNT    COUNT unknown images in 20
//                                            sub-folders whose data LZMA
//                                            packs to about 0.4 of its size
//   make_collection dat FILE EXTRA           an XML DAT of the 130 table
//                                            entries (each in the data sizes
//                                            of the known images above) and
//                                            EXTRA generated other roms
//   make_collection imagedat FILE COUNT EXTRA [sha1]
//                                            an XML DAT of one rom for each
//                                            known image of `plain COUNT`
//                                            (its data), with its SHA-1 when
//                                            asked, and EXTRA generated roms
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/rom_hashes.h"

#include "romdb/builtin_table.h"
#include "support/a78_image.h"
#include "support/dat_writer.h"
#include "support/program_runner.h"
#include "support/zip_writer.h"

namespace {

std::uint32_t tableCrc(int index) { return knownEntryCrc(KnownRomTable[index]); }

void makeDemo(const std::string& folder) {
  writeFile(folder + "/colorsel.a78", makeA78Image(16512, tableCrc(17)));           // Color Selector Demo
  writeFile(folder + "/senso dx2.a78.gz", gzipBytes(makeA78Image(32896, tableCrc(98))));
  writeFile(folder + "/sensodx4.zip", makeZip({{"SENSO4.A78", makeA78Image(32896, tableCrc(100)), true}}));
  writeFile(folder + "/homebrew.a78", makeUnknownA78Image(16512, 42));
  std::string damaged = makeA78Image(16512, tableCrc(101));
  writeFile(folder + "/damaged.a78", damaged.substr(0, 5000));
  writeFile(folder + "/readme.txt", "Not an image: the program passes it over.\n");
}

// Image sizes cycle through small accepted sizes to keep the tree modest.
const std::size_t sizes[] = {16512, 32896, 49280, 65664};

void makePlain(const std::string& folder, int count) {
  for (int i = 0; i < count; ++i) {
    std::string sub = folder + "/set" + std::to_string(i % 20) + "/";
    std::size_t size = sizes[i % 4];
    std::string image = (i % 4 == 3) ? makeUnknownA78Image(size, i) : makeA78Image(size, tableCrc(i % 130), i);
    if (i % 10 == 9) {
      writeFile(sub + "img" + std::to_string(i) + ".a78.gz", gzipBytes(image));
    } else {
      writeFile(sub + "img" + std::to_string(i) + ".a78", image);
    }
  }
}

// Data as real cartridge images have it (code and tables, not noise), so
// that LZMA packs it to about 0.4: words of a small vocabulary, with a byte
// or two of noise between some of them.
std::string packableImage(std::size_t size, int seed) {
  std::string image = makeUnknownA78Image(size, seed);
  std::uint32_t state = 2463534242u ^ static_cast<std::uint32_t>(seed * 2654435761u);
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  std::vector<std::string> words(400);
  for (std::string& word : words) {
    word.resize(3 + next() % 9);
    for (char& c : word) c = static_cast<char>(next());
  }
  for (std::size_t at = 128; at < size;) {
    std::string piece = words[next() % words.size()];
    if (next() % 5 == 0) piece.assign(1 + next() % 2, static_cast<char>(next()));
    piece.resize(std::min(piece.size(), size - at));
    image.replace(at, piece.size(), piece);
    at += piece.size();
  }
  return image;
}

void makePackable(const std::string& folder, int count) {
  for (int i = 0; i < count; ++i) {
    writeFile(folder + "/set" + std::to_string(i % 20) + "/img" + std::to_string(i) + ".a78",
              packableImage(sizes[i % 4], i));
  }
}

void makeZips(const std::string& folder, int count, int multi) {
  for (int i = 0; i < count; ++i) {
    std::string image = makeA78Image(sizes[i % 4], tableCrc(i % 130), i);
    writeFile(folder + "/one" + std::to_string(i) + ".zip", makeZip({{"game.a78", image, true}}));
  }
  for (int i = 0; i < multi; ++i) {
    std::vector<ZipMember> members;
    for (int k = 0; k < 3; ++k) members.push_back({"g" + std::to_string(k) + ".a78", makeA78Image(16512, tableCrc((i + k) % 130), i * 3 + k), true});
    writeFile(folder + "/multi" + std::to_string(i) + ".zip", makeZip(members));
  }
}

// Many copies of each known image, as a collection gathered from many
// sources is: a rename puts one of each in the rename folder and sends the
// rest to the duplicates folder, numbered until the numbers run out.
void makeDuplicates(const std::string& folder, int count) {
  for (int i = 0; i < count; ++i) {
    std::size_t size = sizes[i % 4];
    bool known = i % 5 != 4;
    std::string image = known ? makeA78Image(size, tableCrc((i / 5 * 4 + i % 5) % 130), i) : makeUnknownA78Image(size, i);
    writeFile(folder + "/img" + std::to_string(i) + ".a78", image);
  }
}

// The table's entries first, as a DAT of the same set would list them (data
// behind the header, so headerless), then the other roms; names, sizes and
// CRCs of those are spread as in a large published DAT.
void makeDat(const std::string& file, int extra) {
  DatFile dat;
  DatRomNames romNames;
  dat.name = "Benchmark - Table and Generated";
  dat.version = "1";
  BuiltInTable table;
  for (int entry = 0; entry < knownRomCount; ++entry) {
    dat.games.push_back(table.displayName(entry));
    for (int k = 0; k < 3; ++k) {  // the sizes makePlain gives known images
      dat.entries.push_back(DatEntry{sizes[k] - 128, tableCrc(entry), static_cast<std::uint32_t>(dat.games.size() - 1)});
      romNames.push_back("rom.a78");
    }
  }
  std::uint32_t state = 12345;
  for (int i = 0; i < extra; ++i) {
    state = state * 1103515245u + 12345u;
    dat.games.push_back("Generated Game " + std::to_string(i) + " (USA, Europe) (Rev " + std::to_string(i % 7) + ")");
    std::uint64_t size = 16384 + (state >> 16) % 131072;
    dat.entries.push_back(DatEntry{size, state ^ std::uint32_t(i * 2654435761u), static_cast<std::uint32_t>(dat.games.size() - 1)});
    romNames.push_back("game.a78");
  }
  writeFile(file, xmlDatText(dat, &romNames));
}

// The DAT of the images makePlain writes, one rom for each known image, so
// that every one of them matches a rom by CRC-32, size and (with `sha1`)
// SHA-1; the same DAT with and without SHA-1s times what checking them
// costs. Written by hand: the DAT writer of the tests writes no hashes.
void makeImageDat(const std::string& file, int count, int extra, bool sha1) {
  std::string text = "<?xml version=\"1.0\"?>\n<datafile>\n\t<header>\n\t\t<name>Benchmark - Images" +
                     std::string(sha1 ? " (SHA-1)" : "") + "</name>\n\t</header>\n";
  auto rom = [&](const std::string& game, std::uint64_t size, std::uint32_t crc, const std::string& hash) {
    text += "\t<game name=\"" + game + "\">\n\t\t<rom name=\"" + game + ".a78\" size=\"" + std::to_string(size) +
            "\" crc=\"" + datCrcText(crc) + "\"" + (hash.empty() ? "" : " sha1=\"" + hash + "\"") + "/>\n\t</game>\n";
  };
  for (int i = 0; i < count; ++i) {
    if (i % 4 == 3) continue;  // makePlain's unknown images
    std::string image = makeA78Image(sizes[i % 4], tableCrc(i % 130), i);
    const auto* data = reinterpret_cast<const unsigned char*>(image.data()) + 128;
    std::string hash = sha1 ? hashText(computeHashes(data, image.size() - 128, hashSha1), hashSha1) : "";
    rom("Image " + std::to_string(i) + " (USA)", image.size() - 128, tableCrc(i % 130), hash);
  }
  std::uint32_t state = 12345;
  for (int i = 0; i < extra; ++i) {
    state = state * 1103515245u + 12345u;
    std::string hash;
    if (sha1) {
      char digits[41];
      for (int k = 0; k < 40; ++k) digits[k] = "0123456789abcdef"[(state >> (k % 28)) & 15];
      digits[40] = '\0';
      hash = digits;
    }
    rom("Generated Game " + std::to_string(i) + " (USA, Europe)", 16384 + (state >> 16) % 131072,
        state ^ std::uint32_t(i * 2654435761u), hash);
  }
  writeFile(file, text + "</datafile>\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 2 ? argv[1] : "";
  if (mode == "demo") {
    makeDemo(argv[2]);
  } else if (mode == "plain" && argc > 3) {
    makePlain(argv[2], std::atoi(argv[3]));
  } else if (mode == "packable" && argc > 3) {
    makePackable(argv[2], std::atoi(argv[3]));
  } else if (mode == "dupes" && argc > 3) {
    makeDuplicates(argv[2], std::atoi(argv[3]));
  } else if (mode == "dat" && argc > 3) {
    makeDat(argv[2], std::atoi(argv[3]));
  } else if (mode == "imagedat" && argc > 4) {
    makeImageDat(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), argc > 5 && std::string(argv[5]) == "sha1");
  } else if (mode == "zip" && argc > 4) {
    makeZips(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  } else {
    std::fprintf(stderr, "usage: make_collection demo|plain|packable|zip|dupes|dat|imagedat FOLDER|FILE "
                         "[COUNT [MULTI|EXTRA [sha1]]]\n");
    return 2;
  }
  return 0;
}
