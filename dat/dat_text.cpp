// clrmamepro text DATs: blocks of key-value pairs, `name ( key value ... )`.
// The reader knows three kinds of block (the header, a game and a rom inside
// a game); every other block is passed over by counting parentheses, so the
// input's nesting never becomes recursion.
#include "dat/dat_text.h"

#include <string>
#include <string_view>
#include <utility>

#include "dat/dat_common.h"

namespace {

enum class TokenKind { end, open, close, word };

struct Token {
  TokenKind kind = TokenKind::end;
  std::size_t at = 0;      // offset, for messages
  std::size_t start = 0;   // a word's bytes, without quotes
  std::size_t length = 0;
};

enum class Block { header, game, rom };

// The keys a rom block may give; the entry is made when the block ends.
struct RomFields {
  bool hasName = false, hasSize = false, hasCrc = false;
  std::string_view name;  // a view of the file's bytes
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
  RomHashes hashes;
};

struct TextReader {
  const unsigned char* data = nullptr;
  std::size_t length = 0;
  DatFile* dat = nullptr;
  DatError* error = nullptr;
  std::size_t pos = 0;
  bool gameHasName = false;
  std::string_view gameName;  // a view of the file's bytes
  std::size_t gameFirstEntry = 0;  // the game's entries get its index when it ends
  RomFields rom;
};

bool fail(TextReader& r, std::size_t at, const char* message) {
  return datFail(r.error, r.data, r.length, at, message);
}

bool endsBareWord(unsigned char c) {
  return isDatBlank(c) || isDatControl(c) || c == '(' || c == ')' || c == '"';
}

// A quoted word runs to the next quote on the same line; r.pos is on the
// opening quote.
bool readQuoted(TextReader& r, Token* token) {
  std::size_t end = r.pos + 1;
  while (end < r.length && r.data[end] != '"' && r.data[end] != '\n' && r.data[end] != '\r') {
    if (isDatControl(r.data[end])) return fail(r, end, "control character in the file");
    ++end;
  }
  if (end >= r.length || r.data[end] != '"') return fail(r, r.pos, "unterminated quoted string");
  token->kind = TokenKind::word;
  token->start = r.pos + 1;
  token->length = end - token->start;
  r.pos = end + 1;
  return true;
}

bool nextToken(TextReader& r, Token* token) {
  while (r.pos < r.length && isDatBlank(r.data[r.pos])) ++r.pos;
  *token = Token();
  token->at = r.pos;
  if (r.pos >= r.length) return true;
  unsigned char c = r.data[r.pos];
  if (c == '(' || c == ')') {
    token->kind = c == '(' ? TokenKind::open : TokenKind::close;
    ++r.pos;
    return true;
  }
  if (c == '"') return readQuoted(r, token);
  if (isDatControl(c)) return fail(r, r.pos, "control character in the file");
  token->kind = TokenKind::word;
  token->start = r.pos;
  while (r.pos < r.length && !endsBareWord(r.data[r.pos])) ++r.pos;
  token->length = r.pos - token->start;
  return true;
}

bool wordIs(const TextReader& r, const Token& token, const char* lowerWord) {
  return token.kind == TokenKind::word && datWordIs(r.data + token.start, token.length, lowerWord);
}

std::string_view wordView(const TextReader& r, const Token& token) {
  return std::string_view(reinterpret_cast<const char*>(r.data + token.start), token.length);
}

// Passes over a block whose "(" has been read.
bool skipBlock(TextReader& r, std::size_t blockAt) {
  std::size_t depth = 1;
  Token token;
  while (nextToken(r, &token)) {
    if (token.kind == TokenKind::end) return fail(r, blockAt, "block is not closed");
    if (token.kind == TokenKind::open) ++depth;
    if (token.kind == TokenKind::close && --depth == 0) return true;
  }
  return false;
}

// The next key and its value. A block's ")" comes back as the key; a key
// followed by ")" (a lone flag) keeps ")" as its value.
bool nextPair(TextReader& r, std::size_t blockAt, Token* key, Token* value) {
  if (!nextToken(r, key)) return false;
  if (key->kind == TokenKind::close) return true;
  if (key->kind == TokenKind::end) return fail(r, blockAt, "block is not closed");
  if (key->kind == TokenKind::open) return fail(r, key->at, "'(' without a key");
  if (!nextToken(r, value)) return false;
  if (value->kind == TokenKind::end) return fail(r, blockAt, "block is not closed");
  return true;
}

bool isKnownKey(const TextReader& r, Block block, const Token& key) {
  if (wordIs(r, key, "name")) return true;
  switch (block) {
    case Block::header:
      return wordIs(r, key, "description") || wordIs(r, key, "version");
    case Block::game:
      return false;
    case Block::rom:
      return wordIs(r, key, "size") || wordIs(r, key, "crc");
  }
  return false;
}

bool takeHeaderValue(TextReader& r, const Token& key, const Token& value) {
  DatFile& dat = *r.dat;
  std::string* field = wordIs(r, key, "name")          ? &dat.name
                       : wordIs(r, key, "description") ? &dat.description
                       : wordIs(r, key, "version")     ? &dat.version
                                                       : nullptr;
  if (field != nullptr) *field = wordView(r, value);
  return true;
}

bool takeGameValue(TextReader& r, const Token& key, const Token& value) {
  if (!wordIs(r, key, "name")) return true;
  if (r.gameHasName) return fail(r, key.at, "name given twice");
  r.gameHasName = true;
  r.gameName = wordView(r, value);
  return true;
}

bool takeRomValue(TextReader& r, const Token& key, const Token& value) {
  RomFields& rom = r.rom;
  const unsigned char* text = r.data + value.start;
  const char* wrong = nullptr;
  if (wordIs(r, key, "name")) {
    if (rom.hasName) return fail(r, key.at, "name given twice");
    rom.hasName = true;
    rom.name = wordView(r, value);
  } else if (wordIs(r, key, "size")) {
    if (rom.hasSize) return fail(r, key.at, "size given twice");
    rom.hasSize = true;
    wrong = parseDatSize(text, value.length, &rom.size);
  } else if (wordIs(r, key, "crc")) {
    if (rom.hasCrc) return fail(r, key.at, "crc given twice");
    rom.hasCrc = true;
    wrong = parseDatCrc(text, value.length, &rom.crc);
  } else {
    // Hashes are read where given well and otherwise passed over, as any
    // other key: a hash of the wrong length or digits is not given.
    unsigned kind = wordIs(r, key, "sha1") ? hashSha1 : wordIs(r, key, "md5") ? hashMd5
                    : wordIs(r, key, "sha256")                                ? hashSha256
                                                                              : 0;
    if (kind != 0) takeHexHash(&rom.hashes, kind, text, value.length);
  }
  return wrong == nullptr || fail(r, value.at, wrong);
}

bool takeValue(TextReader& r, Block block, const Token& key, const Token& value) {
  switch (block) {
    case Block::header:
      return takeHeaderValue(r, key, value);
    case Block::game:
      return takeGameValue(r, key, value);
    case Block::rom:
      return takeRomValue(r, key, value);
  }
  return true;
}

// The game's index is not known until the game ends (its name may follow
// its roms), so the entry gets it then.
bool endRom(TextReader& r, std::size_t blockAt) {
  RomFields& rom = r.rom;
  if (!rom.hasSize || !rom.hasCrc) return true;
  if (!rom.hasName) return fail(r, blockAt, "rom without a name");
  DatEntry entry;
  entry.size = rom.size;
  entry.crc = rom.crc;
  r.dat->entries.push_back(entry);
  r.dat->romNames.push_back(rom.name);
  noteDatHashes(r.dat, rom.hashes);
  return true;
}

bool endGame(TextReader& r, std::size_t blockAt) {
  if (!r.gameHasName) return fail(r, blockAt, "game without a name");
  DatFile& dat = *r.dat;
  if (dat.entries.size() == r.gameFirstEntry) return true;
  std::uint32_t game = addDatGame(&dat, r.gameName);
  for (std::size_t i = r.gameFirstEntry; i < dat.entries.size(); ++i) dat.entries[i].game = game;
  return true;
}

bool endBlock(TextReader& r, Block block, std::size_t blockAt) {
  if (block == Block::rom) return endRom(r, blockAt);
  if (block == Block::game) return endGame(r, blockAt);
  return true;
}

bool readBlock(TextReader& r, Block block, std::size_t blockAt);

// A key whose value is a block: a rom inside a game is read (one level
// deeper, never more), any other block is passed over.
bool readValueBlock(TextReader& r, Block block, const Token& key, const Token& open) {
  if (block == Block::game && wordIs(r, key, "rom")) {
    r.rom = RomFields();
    return readBlock(r, Block::rom, key.at);
  }
  if (isKnownKey(r, block, key)) return fail(r, open.at, "expected a value, not '('");
  return skipBlock(r, open.at);
}

// The pairs of a block whose "(" has been read, up to its ")".
bool readBlock(TextReader& r, Block block, std::size_t blockAt) {
  for (;;) {
    Token key, value;
    if (!nextPair(r, blockAt, &key, &value)) return false;
    if (key.kind == TokenKind::close) return endBlock(r, block, blockAt);
    if (value.kind == TokenKind::close) {
      if (isKnownKey(r, block, key)) return fail(r, key.at, "key without a value");
      return endBlock(r, block, blockAt);
    }
    bool ok = true;
    if (value.kind == TokenKind::open) {
      ok = readValueBlock(r, block, key, value);
    } else if (block == Block::game && wordIs(r, key, "rom")) {
      ok = fail(r, value.at, "expected '(' after rom");
    } else {
      ok = takeValue(r, block, key, value);
    }
    if (!ok) return false;
  }
}

bool readTopBlock(TextReader& r, const Token& name) {
  if (wordIs(r, name, "clrmamepro")) return readBlock(r, Block::header, name.at);
  if (wordIs(r, name, "game") || wordIs(r, name, "machine") || wordIs(r, name, "resource")) {
    r.gameHasName = false;
    r.gameName = std::string_view();
    r.gameFirstEntry = r.dat->entries.size();
    return readBlock(r, Block::game, name.at);
  }
  return skipBlock(r, name.at);
}

bool readDocument(TextReader& r) {
  r.pos = datByteOrderMarkLength(r.data, r.length);
  for (;;) {
    Token name, open;
    if (!nextToken(r, &name)) return false;
    if (name.kind == TokenKind::end) return true;
    if (name.kind != TokenKind::word) return fail(r, name.at, "expected a block name");
    if (!nextToken(r, &open)) return false;
    if (open.kind != TokenKind::open) return fail(r, name.at, "expected '(' after a block name");
    if (!readTopBlock(r, name)) return false;
  }
}

}  // namespace

bool readTextDat(const unsigned char* data, std::size_t length, DatFile* dat, DatError* error) {
  *dat = DatFile();
  TextReader reader;
  reader.data = data;
  reader.length = length;
  reader.dat = dat;
  reader.error = error;
  if (readDocument(reader)) return true;
  *dat = DatFile();
  return false;
}
