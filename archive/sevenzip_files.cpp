// FilesInfo of a 7z header: the file list with its properties. libarchive
// reads each property it knows for exactly as many bytes as its contents
// need, whatever the stated size, and goes on from there; a property whose
// contents do not fill its stated size exactly is therefore refused here,
// since libarchive would read what follows it differently.
#include <cstdint>
#include <string>
#include <vector>

#include "archive/sevenzip_parse.h"

namespace {

// The properties read so far.
struct FileProperties {
  std::uint64_t count = 0;
  std::vector<unsigned char> emptyStream;  // one flag per file, or none
  std::vector<unsigned char> emptyFile;    // one per empty stream, or none
  std::vector<unsigned char> anti;         // one per empty stream, or none
  std::size_t emptyStreams = 0;
  std::vector<std::size_t> nameStarts;     // into layout->names, or none
};

// One UTF-16LE name up to its terminator, as UTF-8; a lone surrogate
// becomes U+FFFD.
void appendUtf8(const unsigned char* p, std::size_t units, std::string* out) {
  for (std::size_t i = 0; i < units; ++i) {
    std::uint32_t c = p[2 * i] | (p[2 * i + 1] << 8);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units) {
      std::uint32_t low = p[2 * i + 2] | (p[2 * i + 3] << 8);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
    if (c < 0x80) {
      *out += static_cast<char>(c);
    } else if (c < 0x800) {
      *out += static_cast<char>(0xC0 | (c >> 6));
      *out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *out += static_cast<char>(0xE0 | (c >> 12));
      *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *out += static_cast<char>(0xF0 | (c >> 18));
      *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  *out += '\0';
}

// libarchive skips the external byte and wants at least four bytes a name.
bool readNames(SevenZipCursor* c, FileProperties* f, std::string* names) {
  unsigned char external = 0;
  if (!f->nameStarts.empty() || !c->byte(&external)) return false;
  std::size_t size = c->left();
  const unsigned char* p = nullptr;
  if ((size & 1) != 0 || size / 4 < f->count || !c->take(size, &p)) return false;
  names->reserve(size + size / 2);
  std::size_t at = 0;
  for (std::uint64_t i = 0; i < f->count; ++i) {
    std::size_t end = at;
    while (end + 1 < size && (p[end] != 0 || p[end + 1] != 0)) end += 2;
    if (end + 1 >= size) return false;
    f->nameStarts.push_back(names->size());
    appendUtf8(p + at, (end - at) / 2, names);
    at = end + 2;
  }
  return true;
}

// Times are checked for their shape only, as libarchive reads them.
bool skipTimes(SevenZipCursor* c, const FileProperties& f) {
  unsigned char all = 0;
  unsigned char external = 0;
  std::vector<unsigned char> defined(f.count, 1);
  if (!c->byte(&all) || (all == 0 && !c->bits(f.count, defined.data())) || !c->byte(&external)) return false;
  std::uint64_t dataIndex = 0;
  if (external != 0 && (!c->number(&dataIndex) || dataIndex > sevenZipCountLimit)) return false;
  for (unsigned char d : defined) {
    if (d && !c->skip(8)) return false;
  }
  return true;
}

// In the format's order: the all-defined byte or the defined flags, the
// external byte, a value for each defined one. libarchive (3.6) takes the
// byte behind the all-defined byte as the external byte, before the flags,
// and so misreads a list that is not all defined; the layout notes that.
bool readAttributes(SevenZipCursor* c, const FileProperties& f, SevenZipLayout* layout) {
  unsigned char all = 0;
  unsigned char external = 0;
  if (!layout->attributes.empty() || !c->byte(&all)) return false;
  std::vector<unsigned char> defined(f.count, 1);
  if ((all == 0 && !c->bits(f.count, defined.data())) || !c->byte(&external) || external != 0) return false;
  layout->attributes.assign(f.count, 0);
  layout->partialAttributes = all == 0;
  for (std::uint64_t i = 0; i < f.count; ++i) {
    const unsigned char* p = nullptr;
    if (!defined[i]) continue;
    if (!c->take(4, &p)) return false;
    layout->attributes[i] = p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
  }
  return true;
}

// Flags for the empty streams; a property that comes before the empty
// streams are known is passed over, as libarchive does.
bool readEmptyFlags(SevenZipCursor* c, const FileProperties& f, std::vector<unsigned char>* flags) {
  if (f.emptyStreams == 0) return c->skip(c->left());
  if (!flags->empty()) return false;
  flags->assign(f.emptyStreams, 0);
  return c->bits(f.emptyStreams, flags->data());
}

bool readEmptyStreams(SevenZipCursor* c, FileProperties* f) {
  if (!f->emptyStream.empty() || f->count == 0) return false;
  f->emptyStream.assign(f->count, 0);
  if (!c->bits(f->count, f->emptyStream.data())) return false;
  f->emptyStreams = 0;
  for (unsigned char e : f->emptyStream) f->emptyStreams += e;
  return true;
}

bool readProperty(unsigned char type, SevenZipCursor* c, FileProperties* f, SevenZipLayout* layout) {
  switch (type) {
    case id::emptyStream: return readEmptyStreams(c, f);
    case id::emptyFile: return readEmptyFlags(c, *f, &f->emptyFile);
    case id::anti: return readEmptyFlags(c, *f, &f->anti);
    case id::name: return readNames(c, f, &layout->names);
    case 0x12: case 0x13: case 0x14: return skipTimes(c, *f);
    case id::attributes: return readAttributes(c, *f, layout);
    default: return c->skip(c->left());
  }
}

// Gives each member its flags and, from the streams, its size and CRC.
void fillMembers(const FileProperties& f, SevenZipLayout* layout) {
  layout->members.assign(f.count, SevenZipMember());
  std::size_t empty = 0;
  for (std::uint64_t i = 0; i < f.count; ++i) {
    SevenZipMember& m = layout->members[i];
    m.hasData = f.emptyStream.empty() || f.emptyStream[i] == 0;
    if (m.hasData) continue;
    m.folder = f.emptyFile.empty() || f.emptyFile[empty] == 0;
    m.anti = !f.anti.empty() && f.anti[empty] != 0;
    ++empty;
  }
  for (std::size_t i = 0; i < f.nameStarts.size(); ++i) layout->members[i].name = &layout->names[f.nameStarts[i]];
}

}  // namespace

bool parseSevenZipFiles(SevenZipCursor* c, SevenZipLayout* layout, SevenZipFailure* failure) {
  FileProperties f;
  if (!c->number(&f.count) || f.count > sevenZipCountLimit) return failParse(failure, "Bad file list");
  if (!addTableItems(f.count, sevenZipFileTableBytes, &layout->streams.tableBytes, failure)) return false;
  for (;;) {
    unsigned char type = 0;
    std::uint64_t size = 0;
    const unsigned char* bytes = nullptr;
    if (!c->byte(&type)) return failParse(failure, "Bad file list");
    if (type == id::end) break;
    if (!c->number(&size) || !c->take(size, &bytes)) return failParse(failure, "Bad file list");
    SevenZipCursor property(bytes, static_cast<std::size_t>(size));
    if (!readProperty(type, &property, &f, layout) || property.left() != 0) {
      return failParse(failure, "Bad file property");
    }
  }
  fillMembers(f, layout);
  if (layout->attributes.empty()) layout->attributes.assign(f.count, 0);
  return true;
}
