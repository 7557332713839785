// Writes a DatFile out as an XML or a clrmamepro text DAT. The DAT fuzz
// targets read back what they wrote and expect the same DatFile; tests and
// the DAT benchmark make large files with it. Header-only, so that the fuzz
// targets link nothing beyond the reader.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "dat/dat_file.h"

/// The text with the five XML specials and every byte below 32 written as
/// references, so that reading gives back exactly these bytes.
inline std::string xmlEscapedForDat(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        if (static_cast<unsigned char>(c) < 32) {
          out += "&#" + std::to_string(static_cast<unsigned char>(c)) + ";";
        } else {
          out += c;
        }
    }
  }
  return out;
}

/// Eight lower-case hex digits.
inline std::string datCrcText(std::uint32_t crc) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(crc));
  return text;
}

/// Rom names to write, one per entry, in place of the DatFile's own; a
/// DatFile made without rom names has each rom named after its game, as in
/// published DATs.
using DatRomNames = std::vector<std::string>;

inline std::string datRomName(const DatFile& dat, std::size_t entry, const DatRomNames* romNames) {
  if (romNames != nullptr) return (*romNames)[entry];
  if (dat.romNames.size() == dat.entries.size()) return std::string(dat.romNames[entry]);
  return std::string(dat.games[dat.entries[entry].game]) + ".a78";
}

/// The entries of one game stand together in DatFile order, so a new game
/// element starts wherever the game index changes.
inline std::string xmlDatText(const DatFile& dat, const DatRomNames* romNames = nullptr) {
  std::string out = "<?xml version=\"1.0\"?>\n<datafile>\n\t<header>\n";
  out += "\t\t<name>" + xmlEscapedForDat(dat.name) + "</name>\n";
  out += "\t\t<description>" + xmlEscapedForDat(dat.description) + "</description>\n";
  out += "\t\t<version>" + xmlEscapedForDat(dat.version) + "</version>\n\t</header>\n";
  for (std::size_t i = 0; i < dat.entries.size(); ++i) {
    const DatEntry& e = dat.entries[i];
    if (i == 0 || dat.entries[i - 1].game != e.game) {
      if (i > 0) out += "\t</game>\n";
      out += "\t<game name=\"" + xmlEscapedForDat(dat.games[e.game]) + "\">\n";
    }
    out += "\t\t<rom name=\"" + xmlEscapedForDat(datRomName(dat, i, romNames)) + "\" size=\"" + std::to_string(e.size) +
           "\" crc=\"" + datCrcText(e.crc) + "\"/>\n";
  }
  if (!dat.entries.empty()) out += "\t</game>\n";
  return out + "</datafile>\n";
}

/// The text format has no escapes: every value is written in quotes, so no
/// value may hold a quote or a line end (none read from that format does).
inline std::string textDatText(const DatFile& dat, const DatRomNames* romNames = nullptr) {
  std::string out = "clrmamepro (\n\tname \"" + dat.name + "\"\n\tdescription \"" + dat.description +
                    "\"\n\tversion \"" + dat.version + "\"\n)\n";
  for (std::size_t i = 0; i < dat.entries.size(); ++i) {
    const DatEntry& e = dat.entries[i];
    if (i == 0 || dat.entries[i - 1].game != e.game) {
      if (i > 0) out += ")\n";
      out += "\ngame (\n\tname \"" + std::string(dat.games[e.game]) + "\"\n";
    }
    out += "\trom ( name \"" + datRomName(dat, i, romNames) + "\" size " + std::to_string(e.size) + " crc " +
           datCrcText(e.crc) + " )\n";
  }
  if (!dat.entries.empty()) out += ")\n";
  return out;
}
