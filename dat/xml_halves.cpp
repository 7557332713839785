// Reading a large XML DAT in two halves. The second half starts at a
// "<game" or "<machine" tag after the middle and is read as if that tag
// stood directly inside the root element. The reading of the first half
// checks that assumption where it arrives at the split: when it holds, the
// two results are joined; when it does not (the tag was in a comment, say),
// the first reading goes on to the end and the second half's result is
// dropped. Either way the result, error included, is exactly that of one
// reading from the start.
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

#include "dat/dat_xml.h"
#include "dat/xml_reader.h"

namespace {

struct SecondHalf {
  const unsigned char* data;
  std::size_t length;
  std::size_t split;
  XmlReader reader;
  DatFile dat;
  DatError error;
  bool ok = false;
};

void readSecondHalf(void* argument) {
  SecondHalf& half = *static_cast<SecondHalf*>(argument);
  XmlReader& r = half.reader;
  startXmlReader(r, half.data, half.length, &half.dat, &half.error);
  r.pos = half.split;
  r.rootSeen = true;
  r.rootNameUnknown = true;
  r.open.push_back(OpenElement{half.split, 0, 0, Kind::root});
  half.ok = readXmlItems(r, half.length);
}

// Room for the entries and games of a DAT's bytes, so that the lists do
// not grow by copying. A rom takes some 50 bytes of XML, a game twice that,
// and a game's name less than half its bytes; room reserved beyond what is
// used is never touched. The guess is capped (some 4 MB of entries and
// 16 MB of names per half): past that the lists grow as usual, so a huge or
// hostile file never has memory set aside that it does not fill.
constexpr std::size_t reserveCap = std::size_t(1) << 18;

void reserveFor(DatFile* dat, std::size_t bytes) {
  dat->entries.reserve(std::min(bytes / 48, reserveCap));
  dat->games.reserve(std::min(bytes / 96, reserveCap), std::min(bytes / 2, 64 * reserveCap));
  dat->romNames.reserve(std::min(bytes / 48, reserveCap), std::min(bytes / 2, 64 * reserveCap));
}

// The first half's lists take in the second half's entries and places of
// names (its names themselves are taken over as they are).
void reserveForFirstHalf(DatFile* dat, std::size_t split, std::size_t length) {
  std::size_t rest = length - split;
  dat->entries.reserve(std::min(split / 48, reserveCap) + std::min(rest / 48, reserveCap));
  std::size_t games = std::min(split / 96, reserveCap) + std::min(rest / 96, reserveCap);
  dat->games.reserve(games, std::min(split / 2, 64 * reserveCap));
  std::size_t roms = std::min(split / 48, reserveCap) + std::min(rest / 48, reserveCap);
  dat->romNames.reserve(roms, std::min(split / 2, 64 * reserveCap));
}

bool isTagEnd(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '>' || c == '/'; }

// The first "<game" or "<machine" tag from the middle on; 0 when none.
std::size_t splitPoint(const unsigned char* data, std::size_t length) {
  std::string_view text(reinterpret_cast<const char*>(data), length);
  for (std::size_t from = length / 2; from < length;) {
    std::size_t game = text.find("<game", from);
    // A "<machine" counts only before the next "<game": searching on to the
    // end of a file that has none would cost more than the split saves.
    std::string_view before = text.substr(0, game == std::string_view::npos ? length : game);
    std::size_t machine = before.find("<machine", from);
    std::size_t at = std::min(game, machine);
    if (at == std::string_view::npos) return 0;
    std::size_t end = at + (at == game ? 5 : 8);
    if (end < length && isTagEnd(data[end])) return at;
    from = at + 1;
  }
  return 0;
}

void appendHalf(DatFile* dat, DatFile&& half, unsigned char headerFields) {
  auto firstGame = static_cast<std::uint32_t>(dat->games.size());
  dat->games.append(std::move(half.games));
  dat->romNames.append(std::move(half.romNames));
  if (!dat->hashes.empty() || !half.hashes.empty()) {
    dat->hashes.reserve(dat->entries.size() + half.entries.size());
    dat->hashes.resize(dat->entries.size());
    half.hashes.resize(half.entries.size());
    dat->hashes.insert(dat->hashes.end(), half.hashes.begin(), half.hashes.end());
  }
  dat->entries.reserve(dat->entries.size() + half.entries.size());
  for (DatEntry entry : half.entries) {
    entry.game += firstGame;
    dat->entries.push_back(entry);
  }
  // A header field read later in the file replaces the earlier one.
  if (headerFields & xmlHeaderName) dat->name = std::move(half.name);
  if (headerFields & xmlHeaderDescription) dat->description = std::move(half.description);
  if (headerFields & xmlHeaderVersion) dat->version = std::move(half.version);
}

// The first half has arrived at the split with only the root open. The
// second half's errors come in file order: a wrong end tag of the root
// stops a whole reading before anything the second half met behind it.
bool joinHalves(XmlReader& first, SecondHalf& second) {
  const OpenElement& root = first.open.front();
  XmlReader& r = second.reader;
  std::string_view rootName = xmlView(first).substr(root.nameStart, root.nameLength);
  if (r.rootEndTag != noTag && r.rootEndName != rootName) {
    return xmlFail(first, r.rootEndTag, "end tag does not match the open element");
  }
  if (!second.ok) {
    *first.error = second.error;
    return false;
  }
  if (!r.open.empty()) {
    // Only the root itself left open: its tag is in the first half.
    bool onlyRoot = r.open.size() == 1 && r.rootEndTag == noTag;
    return xmlFail(first, onlyRoot ? root.tag : r.open.back().tag, "element is not closed");
  }
  appendHalf(first.dat, std::move(second.dat), r.headerFieldsRead);
  return true;
}

bool readInHalves(const unsigned char* data, std::size_t length, std::size_t split, DatFile* dat,
                  DatError* error, WorkBeside* beside) {
  *dat = DatFile();
  XmlReader first;
  startXmlReader(first, data, length, dat, error);
  if (split <= first.pos || split >= length) {
    reserveFor(dat, length);
    if (readXmlItems(first, length) && finishXmlDocument(first)) return true;
    *dat = DatFile();
    return false;
  }
  reserveForFirstHalf(dat, split, length);
  SecondHalf second{data, length, split, {}, {}, {}, false};
  reserveFor(&second.dat, length - split);
  if (beside != nullptr) {
    beside->start(readSecondHalf, &second);
  } else {
    readSecondHalf(&second);
  }
  bool ok = false;
  try {
    ok = readXmlItems(first, split);
  } catch (...) {
    // The second half must be done with its buffers before they go.
    if (beside != nullptr) beside->wait();
    throw;
  }
  if (beside != nullptr) beside->wait();
  if (ok && first.pos == split && first.open.size() == 1) {
    ok = joinHalves(first, second);
  } else if (ok) {
    ok = readXmlItems(first, length) && finishXmlDocument(first);
  }
  if (!ok) *dat = DatFile();
  return ok;
}

}  // namespace

bool readXmlDat(const unsigned char* data, std::size_t length, DatFile* dat, DatError* error,
                WorkBeside* beside) {
  std::size_t split = length >= xmlHalvesFrom ? splitPoint(data, length) : 0;
  return readInHalves(data, length, split, dat, error, beside);
}

bool readXmlDatSplitAt(const unsigned char* data, std::size_t length, std::size_t split, DatFile* dat,
                       DatError* error) {
  return readInHalves(data, length, split, dat, error, nullptr);
}
