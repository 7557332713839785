// Helpers of the DAT reader's tests: run a reader on a text held in a buffer
// of exactly its length (so the sanitizers see any read past the end), show a
// DatFile as lines that a table can state.
#pragma once

#include <string>
#include <vector>

#include "dat/dat_file.h"
#include "dat/dat_reader.h"
#include "tests/support/dat_writer.h"

using DatReaderFunction = bool (*)(const unsigned char*, std::size_t, DatFile*, DatError*);

// The readers that take a WorkBeside, as DatReaderFunctions (read without one).
inline bool readXml(const unsigned char* data, std::size_t length, DatFile* dat, DatError* error) {
  return readXmlDat(data, length, dat, error);
}
inline bool readAny(const unsigned char* data, std::size_t length, DatFile* dat, DatError* error) {
  return readDat(data, length, dat, error);
}

struct DatResult {
  bool ok = false;
  DatFile dat;
  DatError error;
};

inline DatResult readDatText(DatReaderFunction reader, const std::string& text) {
  std::vector<unsigned char> bytes(text.begin(), text.end());
  DatResult result;
  result.ok = reader(bytes.data(), bytes.size(), &result.dat, &result.error);
  return result;
}

/// "name|description|version" and one line "game size crc" per entry.
inline std::string describeDat(const DatFile& dat) {
  std::string out = dat.name + "|" + dat.description + "|" + dat.version + "\n";
  for (const DatEntry& e : dat.entries) {
    out += std::string(dat.games.at(e.game)) + " " + std::to_string(e.size) + " " + datCrcText(e.crc) + "\n";
  }
  return out;
}

/// "line N: message" of a failed reading.
inline std::string describeError(const DatResult& result) {
  if (result.ok) return "read without error";
  return "line " + std::to_string(result.error.line) + ": " + result.error.message;
}
