#include "romdb/fix_dat.h"

#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/build_constants.h"
#include "core/log.h"
#include "core/staged_file.h"

namespace {

constexpr const char* fixDatName = "7800Miss.dat";

// XML text: the five specials as references; a control character, which
// XML 1.0 cannot carry even as a reference, as "_".
std::string escaped(const char* text) {
  std::string out;
  for (const char* c = text; *c != '\0'; ++c) {
    switch (*c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += static_cast<unsigned char>(*c) < 32 ? '_' : *c;
    }
  }
  return out;
}

std::string crcText(std::uint32_t crc) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(crc));
  return text;
}

// The hashes the DAT gave the rom, as the attributes a DAT writes them in.
std::string hashAttributes(const RomHashes* hashes) {
  if (hashes == nullptr) return std::string();
  std::string text;
  if ((hashes->kinds & hashMd5) != 0) text += " md5=\"" + hashText(*hashes, hashMd5) + "\"";
  if ((hashes->kinds & hashSha1) != 0) text += " sha1=\"" + hashText(*hashes, hashSha1) + "\"";
  if ((hashes->kinds & hashSha256) != 0) text += " sha256=\"" + hashText(*hashes, hashSha256) + "\"";
  return text;
}

std::string header(const RomTable& table, std::size_t missing) {
  std::string name = escaped(table.datHeaderName().c_str());
  return "<?xml version=\"1.0\"?>\n"
         "<datafile>\n\t<header>\n\t\t<name>" + name + " (missing)</name>\n"
         "\t\t<description>" + std::to_string(missing) + " roms missing from " + name + "</description>\n"
         "\t\t<version>" + programVersion + "</version>\n"
         "\t\t<author>" + programName + "</author>\n\t</header>\n";
}

}  // namespace

std::string fixDatText(const RomTable& table, const std::function<bool(int entry)>& keptOut) {
  // One game per name, in the order the table first names it: a DAT that
  // lists a game's .a78 and .bin forms under one name twice gives one game
  // holding both roms, as a DAT may name a game only once.
  struct Game {
    std::string name;
    std::string roms;
  };
  std::vector<Game> games;
  std::unordered_map<std::string, std::size_t> gameAt;
  std::unordered_set<std::string> written;  // a rom listed twice in one game goes once
  std::size_t missing = 0;
  for (int entry = 0; entry < table.entryCount(); ++entry) {
    RomDatFacts facts;
    if (!table.datFacts(entry, &facts)) return "";
    if (table.haveCount(entry) != 0 || keptOut(entry)) continue;
    std::string name = escaped(facts.gameName);
    std::string rom = "\t\t<rom name=\"" + escaped(facts.romName) + "\" size=\"" + std::to_string(facts.size) +
                      "\" crc=\"" + crcText(table.entryCrc(entry)) + "\"" + hashAttributes(facts.hashes) + "/>\n";
    if (!written.insert(name + '\n' + rom).second) continue;
    auto [at, isNew] = gameAt.emplace(name, games.size());
    if (isNew) games.push_back(Game{name, std::string()});
    games[at->second].roms += rom;
    ++missing;
  }
  std::string text = header(table, missing);
  for (const Game& game : games) {
    text += "\t<game name=\"" + game.name + "\">\n\t\t<description>" + game.name + "</description>\n" + game.roms +
            "\t</game>\n";
  }
  return text + "</datafile>\n";
}

namespace {

// "7800Miss.dat", or in a run of several DATs one for each, named after its
// database: "7800Miss (Atari - 7800).dat". A ".db" in that name would send
// the file to the database folder: it is written "_db".
std::string fixDatNameOf(const RomTable& table, int index) {
  if (table.partCount() == 1) return fixDatName;
  std::string base = table.part(index).databaseFileName();
  if (base.size() > 3 && base.compare(base.size() - 3, 3, ".db") == 0) base.resize(base.size() - 3);
  for (std::size_t at = base.find(".db"); at != std::string::npos; at = base.find(".db", at)) base[at] = '_';
  return "7800Miss (" + base + ").dat";
}

void writeOneFixDat(RunState& run, const std::string& name, const std::string& text) {
  StagedFile staged;
  if (!openStagedFile(run.folders, name.c_str(), "wb", &staged)) {
    logMessage("Cannot write %s, keeping the old file\n", outputPathOf(run.folders, name.c_str()).c_str());
    run.failed = true;
    return;
  }
  std::fwrite(text.data(), 1, text.size(), staged.file);
  if (!commitStagedFile(&staged)) run.failed = true;
}

}  // namespace

void writeFixDat(RunState& run, const RomTable& table, const std::function<bool(int entry)>& keptOut) {
  for (int index = 0; index < table.partCount(); ++index) {
    const int start = table.partStart(index);
    std::string text = fixDatText(table.part(index), [&](int entry) { return keptOut(start + entry); });
    if (text.empty()) {
      logMessage("The built-in table lists no image sizes, which a DAT needs: %s needs dat=, not written\n",
                 fixDatName);
      return;
    }
    writeOneFixDat(run, fixDatNameOf(table, index), text);
  }
}
