// The damage corpus: archives of a known image and a text, from several
// writers and of every kind the program reads, each cut short and with
// single bytes of its headers inverted, go through the tidy runs that may
// remove a source. After every run each damaged archive is either still
// there exactly as it was, or every member it held is found elsewhere in
// the tree (inside the TorrentZip archives made too). The text is never an
// image, so an archive removed is a text lost: the run must have kept it.
// (A cut that ends before the text leaves a file that holds none of it:
// one cut at a boundary between members is a whole archive of the image,
// and may go.)
//
// Each variant holds a text of its own (a number, and four bytes that keep
// the text's CRC-32 and length), so that no variant's text can stand in
// for another's; the texts are stored, so the number is patched into the
// writer's archive in place and every header, CRC and size stays right.
// The variants of one archive sit in folders of up to 90 and go through
// one run per mode each, which keeps the corpus to some hundred runs: every
// variant's image that is placed is the same image, and past 100 copies
// the duplicates folder has no number left for it, so more in one folder
// would keep archives for that reason alone and hide what is tested.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "archive/zip_reader.h"
#include "e2e_fixtures.h"
#include "support/rar_archive_writer.h"
#include "support/shell_tools.h"
#include "support/zip_writer.h"

namespace {

const std::string image = makeA78Image(16512, colorSelectorCrc);
const std::string textStem = "Notes that only this archive holds, number ";

// The text of variant `number`: the same length and CRC-32 as number 0's.
std::string textOf(int number) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%05d", number);
  std::string text = textStem + digits + "\n....";
  static const std::uint32_t crc = [] {
    std::string first = textStem + "00000\n....";
    return crcOf(first);
  }();
  forceCrc32(&text, crc);
  return text;
}

// Every byte position where the structure of these archives lies: their
// first bytes (signatures, the first headers) and everything from a little
// before the text on (the text member's headers, directories, end records,
// trailers); the image's data between them is crossed at a stride.
constexpr std::size_t headBytes = 64;
constexpr std::size_t beforeText = 64;
constexpr std::size_t dataStride = 509;

bool structural(std::size_t at, std::size_t textAt) { return at < headBytes || at + beforeText >= textAt; }

struct Variant {
  std::string name;    // file name in the work folder
  std::string what;    // the damage, for messages
  std::string bytes;   // as written
  std::string text;    // the text member it was made with
  bool holdsText;      // a byte of the text is in it (a cut may end before)
};

// The archive cut at each chosen length, and with each structural byte
// inverted; every variant with its own text patched in at `textAt`.
std::vector<Variant> variantsOf(const std::string& base, std::size_t textAt, const std::string& extension) {
  std::vector<std::pair<std::string, std::string>> damaged;  // what, bytes (with text 0)
  for (std::size_t length = 0; length < base.size(); ++length) {
    if (structural(length, textAt) || length % dataStride == 0) {
      damaged.emplace_back("cut to " + std::to_string(length), base.substr(0, length));
    }
  }
  for (std::size_t at = 0; at < base.size(); ++at) {
    if (!structural(at, textAt)) continue;
    std::string bytes = base;
    bytes[at] = static_cast<char>(~bytes[at]);
    damaged.emplace_back("byte " + std::to_string(at) + " inverted", bytes);
  }
  std::vector<Variant> variants;
  const std::size_t textSize = textOf(0).size();
  for (std::size_t i = 0; i < damaged.size(); ++i) {
    int number = static_cast<int>(i) + 1;
    std::string text = textOf(number);
    std::string bytes = damaged[i].second;
    // Only the text's bytes still in the file take the number; a byte
    // inverted inside them stays inverted.
    for (std::size_t k = 0; k < textSize && textAt + k < bytes.size(); ++k) {
      if (bytes[textAt + k] == base[textAt + k]) bytes[textAt + k] = text[k];
    }
    char name[24];
    std::snprintf(name, sizeof name, "v%05d", number);
    variants.push_back({name + extension, damaged[i].first, bytes, text, bytes.size() > textAt});
  }
  return variants;
}

// Every file below `folders` of the tree, and every member of each ZIP
// among them: the places a member's bytes may be found after a run.
std::vector<std::string> everythingIn(const TestTree& tree, const std::vector<std::string>& folders) {
  std::vector<std::string> found;
  for (const std::string& folder : folders) {
    for (const std::string& name : tree.listing(folder)) {
      if (name.empty() || name.back() == '/') continue;
      std::string bytes = readBytes(tree.root() + "/" + folder + "/" + name);
      ZipArchive* zip = nullptr;
      if (zipOpen(ByteSource::inMemory(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()), &zip,
                  nullptr) == ZipStatus::Ok) {
        const ZipEntry* entry = nullptr;
        while (zipNextEntry(zip, &entry, nullptr) == ZipStatus::Ok) {
          std::string member(entry->uncompressedSize, '\0');
          if (entry->uncompressedSize <= bytes.size() * 1100 &&
              zipReadEntry(entry, zip, reinterpret_cast<unsigned char*>(&member[0]), nullptr) == ZipStatus::Ok) {
            found.push_back(member);
          }
        }
        zipClose(zip);
      }
      found.push_back(std::move(bytes));
    }
  }
  return found;
}

bool foundIn(const std::vector<std::string>& everything, const std::string& member) {
  for (const std::string& bytes : everything) {
    if (bytes.find(member) != std::string::npos) return true;
  }
  return false;
}

struct CorpusArchive {
  std::string writer;
  std::string extension;
  std::string bytes;  // with text 0
};

// The text, stored, behind the image in the writer's archive: where it lies.
std::size_t textPlace(const CorpusArchive& archive) {
  std::size_t at = archive.bytes.find(textOf(0));
  if (at == std::string::npos || archive.bytes.find(textOf(0), at + 1) != std::string::npos) return std::string::npos;
  return at;
}

std::string storedGzip(const std::string& data) {
  std::string out("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10);
  out += deflateRaw(data, 0);
  for (std::uint32_t value : {crcOf(data), static_cast<std::uint32_t>(data.size())}) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(value >> (8 * i));
  }
  return out;
}

// An outside tool's archive of the image and the text, made in `folder`;
// "" when the tool is missing or failed.
std::string madeBy(const TempFolder& folder, const std::string& tool, const std::string& command) {
  if (!haveTool(tool)) return "";
  writeFile(folder.path() + "/game.a78", image);
  writeFile(folder.path() + "/readme.txt", textOf(0));
  std::remove((folder.path() + "/out").c_str());
  std::string shell = "cd " + shellQuoted(folder.path()) + " && " + command + " >/dev/null 2>&1";
  if (std::system(shell.c_str()) != 0) return "";
  return readBytes(folder.path() + "/out");
}

// Every archive of the corpus; `skipped` names the writers that are not
// installed.
std::vector<CorpusArchive> corpus(std::string* skipped) {
  TempFolder scratch("nuvo-corpus-");
  std::vector<CorpusArchive> archives;
  ZipMember deflatedImage{"game.a78", image, true, false};
  ZipMember storedText{"readme.txt", textOf(0), false, false};
  archives.push_back({"our ZIP writer", ".zip", makeZip({deflatedImage, storedText})});
  const std::string text = textOf(0);
  std::vector<std::uint8_t> rar = buildRarArchive(
      {storedMember("game.a78", {image.begin(), image.end()}), storedMember("readme.txt", {text.begin(), text.end()})},
      false);
  archives.push_back({"our RAR 2.0 writer", ".rar", std::string(rar.begin(), rar.end())});
  archives.push_back({"two gzip members", ".a78.gz", gzipBytes(image) + storedGzip(textOf(0))});
  const struct {
    const char* writer;
    const char* tool;
    const char* extension;
    const char* command;
  } outside[] = {
      {"Info-ZIP zip", "zip", ".zip", "zip -q -X -9 out game.a78 && zip -q -X -0 out readme.txt && mv out.zip out"},
      {"7-Zip, ZIP", "7zz", ".zip", "7zz a -bso0 -bsp0 -tzip out.zip game.a78 && 7zz a -bso0 -bsp0 -tzip -mx0 "
                                    "out.zip readme.txt && mv out.zip out"},
      {"Python's zipfile", "python3", ".zip",
       "python3 -c \"import zipfile\nwith zipfile.ZipFile('out', 'w') as z:\n"
       "  z.write('game.a78', compress_type=zipfile.ZIP_DEFLATED)\n"
       "  z.write('readme.txt', compress_type=zipfile.ZIP_STORED)\""},
      {"7-Zip, 7z", "7zz", ".7z", "7zz a -bso0 -bsp0 -t7z -mx0 out.7z game.a78 readme.txt && mv out.7z out"},
  };
  for (const auto& o : outside) {
    std::string bytes = madeBy(scratch, o.tool, o.command);
    if (bytes.empty()) {
      *skipped += std::string(o.writer) + " (" + o.tool + " not installed or failed); ";
      continue;
    }
    archives.push_back({o.writer, o.extension, bytes});
  }
  return archives;
}

constexpr std::size_t variantsPerRun = 90;

struct Figures {
  std::size_t archives = 0, variants = 0, runs = 0, kept = 0, replaced = 0;
  std::size_t placed = 0;  // archives of the image the runs made
};

// The archives of the image a run made (under its known name, numbered in
// the duplicates folder, or under a variant's name in the collect folder).
std::size_t imagesPlaced(const TestTree& tree) {
  std::size_t count = 0;
  for (const char* folder : {"work", "home/temp"}) {
    for (const std::string& name : tree.listing(folder)) {
      bool made = name.find(colorSelector) != std::string::npos ||
                  (folder == std::string("home/temp") && name.size() > 4 && name.compare(name.size() - 4, 4, ".zip") == 0);
      if (made) ++count;
    }
  }
  return count;
}

// One run of `mode zip` over every variant of one archive; the failures
// found, a line each.
std::string runOver(const CorpusArchive& archive, const std::vector<Variant>& variants, const char* mode,
                    Figures* figures) {
  TestTree tree;
  makeFolder(tree.home("temp"));  // the collect folder of moveit
  for (const Variant& v : variants) writeFile(tree.work(v.name), v.bytes);
  RunResult r = tree.run({mode, "zip"});
  ++figures->runs;
  figures->placed += imagesPlaced(tree);
  std::string failures;
  if (r.exitCode != 0 && r.exitCode != 1) failures += "exit code " + std::to_string(r.exitCode) + "\n" + r.err;
  std::vector<std::string> everything;
  for (const Variant& v : variants) {
    std::string path = tree.work(v.name);
    if (fileExists(path) && readBytes(path) == v.bytes) {
      ++figures->kept;
      continue;
    }
    if (everything.empty()) everything = everythingIn(tree, {"work", "home/temp"});
    ++figures->replaced;
    if (!foundIn(everything, image)) failures += v.name + " (" + v.what + "): the image is nowhere\n";
    if (v.holdsText && !foundIn(everything, v.text)) failures += v.name + " (" + v.what + "): the text is nowhere\n";
  }
  if (!failures.empty()) failures = archive.writer + ", " + mode + " zip:\n" + failures;
  return failures;
}

}  // namespace

TEST(DamageCorpus, EveryMemberOfEveryDamagedArchiveSurvivesEveryTidyRun) {
  // The readers and the step are the same code in the Windows build; a few
  // hundred runs under wine would take most of an hour.
  if (underRunner()) GTEST_SKIP() << "the damage corpus runs against the native build only";
  std::string skipped;
  std::vector<CorpusArchive> archives = corpus(&skipped);
  if (!skipped.empty()) std::printf("[ SKIPPED  ] writers left out: %s\n", skipped.c_str());
  Figures figures;
  for (const CorpusArchive& archive : archives) {
    SCOPED_TRACE(archive.writer);
    std::size_t textAt = textPlace(archive);
    ASSERT_NE(textAt, std::string::npos) << "the text is not stored once in the archive";
    std::vector<Variant> variants = variantsOf(archive.bytes, textAt, archive.extension);
    ++figures.archives;
    figures.variants += variants.size();
    const std::size_t placedBefore = figures.placed;
    std::printf("[ CORPUS   ] %s: %zu bytes, %zu damaged variants\n", archive.writer.c_str(), archive.bytes.size(),
                variants.size());
    for (std::size_t first = 0; first < variants.size(); first += variantsPerRun) {
      std::vector<Variant> group(variants.begin() + static_cast<std::ptrdiff_t>(first),
                                 variants.begin() + static_cast<std::ptrdiff_t>(
                                                        std::min(variants.size(), first + variantsPerRun)));
      for (const char* mode : {"rename", "inplace", "moveit"}) {
        EXPECT_EQ(runOver(archive, group, mode, &figures), "");
      }
    }
    // The runs did their work: the image of the variants that hold it whole
    // was placed, again and again.
    EXPECT_GT(figures.placed, placedBefore) << "no run placed an image";
  }
  std::printf("[ CORPUS   ] %zu archives, %zu damaged variants, %zu runs: %zu archives kept as they were, "
              "%zu gone with every member placed; %zu archives of the image made\n",
              figures.archives, figures.variants, figures.runs, figures.kept, figures.replaced, figures.placed);
}
