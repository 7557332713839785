/*
 * Detects whether a DAT's bytes are XML or clrmamepro text and hands them to the matching reader,
 * converting any single-byte encoding to UTF-8 first. readDat asks datEncodingOf for the encoding,
 * rewrites a non-UTF-8 file into a fresh buffer, and passes the bytes to readUtf8Dat. readUtf8Dat
 * uses detectDatFormat to pick readXmlDat or readTextDat. An unknown format clears the result and
 * fails at the first content byte, or at offset 0 when only a byte-order mark and blanks remain.
 */
#include "dat/dat_reader.h"

#include <vector>

#include "core/ascii.h"
#include "dat/dat_common.h"
#include "dat/dat_encoding.h"

namespace {

// Offset of the first byte after the byte-order mark and blanks.
std::size_t contentStart(const unsigned char* data, std::size_t length) {
  std::size_t pos = datByteOrderMarkLength(data, length);
  while (pos < length && isDatBlank(data[pos])) ++pos;
  return pos;
}

}  // namespace

DatFormat detectDatFormat(const unsigned char* data, std::size_t length) {
  // Detection looks past the byte-order mark and the blanks, so "\xEF\xBB\xBF\r\n  <?xml" is still
  // XML.
  std::size_t start = contentStart(data, length);
  if (start < length && data[start] == '<') return DatFormat::xml;
  std::size_t end = start;
  while (end < length && asciiIsLetter(static_cast<char>(data[end]))) ++end;
  // The word must end there: "gamelist" is not "game".
  if (end < length && !isDatBlank(data[end]) && data[end] != '(') return DatFormat::unknown;
  for (const char* word : {"clrmamepro", "game", "machine", "resource"}) {
    if (datWordIs(data + start, end - start, word)) return DatFormat::text;
  }
  return DatFormat::unknown;
}

namespace {

bool readUtf8Dat(const unsigned char* data, std::size_t length, DatFile* dat, DatError* error,
                 WorkBeside* beside) {
  switch (detectDatFormat(data, length)) {
    case DatFormat::xml:
      return readXmlDat(data, length, dat, error, beside);
    case DatFormat::text:
      return readTextDat(data, length, dat, error);
    case DatFormat::unknown:
      break;
  }
  *dat = DatFile();
  std::size_t start = contentStart(data, length);
  if (start >= length) return datFail(error, data, length, 0, "file is empty");
  return datFail(error, data, length, start, "not an XML or clrmamepro DAT");
}

}  // namespace

bool readDat(const unsigned char* data, std::size_t length, DatFile* dat, DatError* error,
             WorkBeside* beside) {
  DatEncoding encoding = datEncodingOf(data, length);
  // UTF-8 input is read in place; only the other encodings pay for a converted buffer.
  if (encoding == DatEncoding::utf8) return readUtf8Dat(data, length, dat, error, beside);
  // Every line keeps its place, so a fault is still named by its line.
  std::vector<unsigned char> text = utf8FromSingleByte(data, length, encoding);
  return readUtf8Dat(text.data(), text.size(), dat, error, beside);
}
