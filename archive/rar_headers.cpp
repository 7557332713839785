// Walks RAR block headers of both formats, volume by volume. Every header's
// own CRC is checked and every size is checked against what the volume
// holds before it is used, so a hostile header can neither send the walk out
// of bounds nor make it allocate by what it claims.
#include "archive/rar_headers.h"

#include <cstring>

#include "core/crc32.h"
#include "core/file_bytes.h"

namespace {

const unsigned char rar4Signature[7] = {'R', 'a', 'r', '!', 0x1a, 0x07, 0x00};
const unsigned char rar5Signature[8] = {'R', 'a', 'r', '!', 0x1a, 0x07, 0x01, 0x00};

// RAR5 headers are at most 2 MiB by the format; RAR 1.5-4.x ones at most 64 KiB.
constexpr std::uint64_t rar5MaxHeader = 2u << 20;

void appendUtf8(std::string* out, std::uint32_t c) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// UTF-16 units to UTF-8; a lone surrogate becomes U+FFFD.
std::string utf8OfUtf16(const std::vector<std::uint16_t>& units) {
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    std::uint32_t c = units[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    appendUtf8(&out, c);
  }
  return out;
}

// Whether the bytes are well-formed UTF-8 (no overlong forms or surrogates).
bool isUtf8(const unsigned char* p, std::size_t size) {
  for (std::size_t i = 0; i < size;) {
    const unsigned c = p[i];
    std::size_t more = c < 0x80 ? 0 : c >= 0xC2 && c < 0xE0 ? 1 : c >= 0xE0 && c < 0xF0 ? 2 : c >= 0xF0 && c < 0xF5 ? 3 : 9;
    if (more == 9 || size - i - 1 < more) return false;
    for (std::size_t k = 1; k <= more; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
    }
    if ((c == 0xE0 && p[i + 1] < 0xA0) || (c == 0xED && p[i + 1] >= 0xA0) || (c == 0xF0 && p[i + 1] < 0x90) ||
        (c == 0xF4 && p[i + 1] >= 0x90)) {
      return false;
    }
    i += more + 1;
  }
  return true;
}

// A RAR 1.5-4.x name without the Unicode form: its bytes are in the writer's
// character set, which the archive does not name. Writers on Unix put
// UTF-8 there, which stays; other bytes are taken as Latin-1 so that the
// name is valid UTF-8 at least.
std::string utf8OfLegacyName(const unsigned char* name, std::size_t size) {
  if (isUtf8(name, size)) return std::string(reinterpret_cast<const char*>(name), size);
  std::string out;
  for (std::size_t i = 0; i < size; ++i) appendUtf8(&out, name[i]);
  return out;
}

// The Unicode form of a RAR 1.5-4.x name: after the ASCII name and a zero
// byte, UTF-16 units packed against the ASCII bytes with two-bit opcodes.
std::string decodeRar4UnicodeName(const unsigned char* field, std::size_t size) {
  std::size_t asciiSize = 0;
  while (asciiSize < size && field[asciiSize] != 0) ++asciiSize;
  if (asciiSize == size) return utf8OfLegacyName(field, size);
  const unsigned char* enc = field + asciiSize + 1;
  const std::size_t encSize = size - asciiSize - 1;
  std::vector<std::uint16_t> units;
  const std::size_t maxUnits = size;
  std::size_t pos = 0;
  if (encSize == 0) return utf8OfLegacyName(field, asciiSize);
  const unsigned highByte = enc[pos++];
  unsigned flags = 0;
  int flagBits = 0;
  while (pos < encSize && units.size() < maxUnits) {
    if (flagBits == 0) {
      flags = enc[pos++];
      flagBits = 8;
    }
    switch (flags >> 6) {
      case 0:
        if (pos >= encSize) break;
        units.push_back(enc[pos++]);
        break;
      case 1:
        if (pos >= encSize) break;
        units.push_back(static_cast<std::uint16_t>(enc[pos++] + (highByte << 8)));
        break;
      case 2:
        if (pos + 1 >= encSize) {
          pos = encSize;
          break;
        }
        units.push_back(static_cast<std::uint16_t>(enc[pos] | (enc[pos + 1] << 8)));
        pos += 2;
        break;
      default: {
        if (pos >= encSize) break;
        unsigned length = enc[pos++];
        if (length & 0x80) {
          if (pos >= encSize) break;
          unsigned correction = enc[pos++];
          for (length = (length & 0x7F) + 2; length > 0 && units.size() < maxUnits; --length) {
            std::size_t at = units.size();
            unsigned ascii = at < asciiSize ? field[at] : 0;
            units.push_back(static_cast<std::uint16_t>(((ascii + correction) & 0xFF) + (highByte << 8)));
          }
        } else {
          for (length += 2; length > 0 && units.size() < maxUnits; --length) {
            std::size_t at = units.size();
            units.push_back(at < asciiSize ? field[at] : 0);
          }
        }
        break;
      }
    }
    flags = (flags << 2) & 0xFF;
    flagBits -= 2;
  }
  while (!units.empty() && units.back() == 0) units.pop_back();
  return utf8OfUtf16(units);
}

// Reads a RAR5 variable-length number (7 bits a byte, low first) from
// p[*at..end); false when it runs past end or beyond 64 bits.
bool readVint(const unsigned char* p, std::size_t end, std::size_t* at, std::uint64_t* value) {
  *value = 0;
  for (int shift = 0; shift < 64 && *at < end; shift += 7) {
    unsigned char b = p[(*at)++];
    *value |= static_cast<std::uint64_t>(b & 0x7F) << shift;
    if ((b & 0x80) == 0) return true;
  }
  return false;
}

// Where the walk stands over the set, and what it has made so far.
struct Walk {
  RarListing* out;
  bool splitOpen = false;  // the last member continues in the next volume

  void fail(ArchiveStatus status, const char* text) {
    out->complete = false;
    out->problem.status = status;
    out->problem.text = text;
  }
};

// Adds a member's part: the first part makes the member, later ones (a
// member split over volumes) add their packed bytes, and the last one's CRC
// is the whole member's (earlier parts store their own packed data's).
// A part that continues a member nobody began (the first volume of the set
// was not given, or one is missing) ends the walk.
bool addPart(Walk* walk, const ArchiveMember& part, const RarMemberFacts& facts, bool splitBefore, bool splitAfter) {
  RarListing* out = walk->out;
  if (splitBefore != walk->splitOpen) {
    walk->fail(ArchiveStatus::Incomplete, splitBefore ? "a member begins in a missing volume"
                                                      : "a member's continuation is missing");
    return false;
  }
  if (splitBefore && !out->members.empty()) {
    ArchiveMember& m = out->members.back();
    m.packedSize += part.packedSize;
    m.crc = part.crc;
    m.hasCrc = part.hasCrc;
  } else {
    out->members.push_back(part);
    out->facts.push_back(facts);
  }
  walk->splitOpen = splitAfter;
  return true;
}

// ---- RAR 1.5-4.x ----

constexpr std::uint8_t rar4MainHead = 0x73;
constexpr std::uint8_t rar4FileHead = 0x74;
constexpr std::uint8_t rar4ServiceHead = 0x7a;
constexpr std::uint8_t rar4EndHead = 0x7b;

// A file block (header already checked, `data` its packed bytes, which the
// volume holds) into the listing; false when the walk ends.
bool readRar4File(Walk* walk, const ByteSource& src, const std::vector<unsigned char>& header, std::uint64_t at,
                  std::uint64_t data) {
  const std::uint16_t flags = readLe16(header.data() + 3);
  const std::size_t size = header.size();
  const std::size_t nameAt = (flags & 0x0100) != 0 ? 40 : 32;
  const std::size_t nameSize = readLe16(header.data() + 26);
  if (nameAt + nameSize > size) {
    walk->fail(ArchiveStatus::Damaged, "file name beyond its header");
    return false;
  }
  ArchiveMember m;
  const unsigned char* name = header.data() + nameAt;
  m.name = (flags & 0x0200) != 0 ? decodeRar4UnicodeName(name, nameSize) : utf8OfLegacyName(name, nameSize);
  for (char& c : m.name) {
    if (c == '\\') c = '/';
  }
  m.size = readLe32(header.data() + 11);
  if ((flags & 0x0100) != 0) m.size |= static_cast<std::uint64_t>(readLe32(header.data() + 36)) << 32;
  m.packedSize = data;
  m.crc = readLe32(header.data() + 16);
  m.hasCrc = true;
  m.encrypted = (flags & 0x0004) != 0;
  m.folder = (flags & 0x00E0) == 0x00E0;
  RarMemberFacts facts;
  facts.unpackVersion = header[24];
  facts.stored = header[25] == 0x30;
  facts.solidFollower = (flags & 0x0010) != 0 && (flags & 0x0001) == 0;
  // A symbolic link of a Unix host: its data is the target's name.
  constexpr std::uint8_t unixHost = 3;
  facts.link = header[15] == unixHost && (readLe32(header.data() + 28) & 0xF000) == 0xA000;
  // The RAR 2.9 method's first bit chooses PPMd, whose flags may name the
  // model's memory in the next byte (libarchive takes up to 256 MiB).
  unsigned char first[2];
  if (!facts.stored && !m.encrypted && (flags & 0x0001) == 0 && data >= 2 &&
      src.readExactly(at + header.size(), first, sizeof first) && (first[0] & 0x80) != 0 && (first[0] & 0x20) != 0) {
    facts.ppmdMegabytes = first[1] + 1u;
  }
  if (m.folder) m.hasCrc = false;
  return addPart(walk, m, facts, (flags & 0x0001) != 0, (flags & 0x0002) != 0);
}

enum class VolumeEnd { Last, MoreFollow, Broken };

VolumeEnd walkRar4Volume(Walk* walk, const ByteSource& src) {
  RarListing* out = walk->out;
  std::uint64_t at = sizeof rar4Signature;
  std::uint16_t mainFlags = 0;
  bool sawMain = false;
  unsigned char fixed[7];
  std::vector<unsigned char> header;
  for (;;) {
    if (at == src.size()) {
      // Archives of RAR 2.x and some writers end without an end block; a
      // volume of a set must end with one that says whether more follow.
      if ((mainFlags & 0x0001) != 0) {
        walk->fail(ArchiveStatus::Incomplete, "volume ends without its end header");
        return VolumeEnd::Broken;
      }
      return VolumeEnd::Last;
    }
    if (!src.readExactly(at, fixed, sizeof fixed)) {
      walk->fail(src.failed() ? ArchiveStatus::Unreadable : ArchiveStatus::Incomplete, "archive ends inside a header");
      return VolumeEnd::Broken;
    }
    const std::uint8_t type = fixed[2];
    const std::uint16_t flags = readLe16(fixed + 3);
    const std::uint16_t size = readLe16(fixed + 5);
    if (size < 7 || src.size() - at < size) {
      walk->fail(size < 7 ? ArchiveStatus::Damaged : ArchiveStatus::Incomplete, "header cut short or damaged");
      return VolumeEnd::Broken;
    }
    header.resize(size);
    if (!src.readExactly(at, header.data(), size)) {
      walk->fail(ArchiveStatus::Unreadable, "cannot read a header");
      return VolumeEnd::Broken;
    }
    // The main header of early archives is checked over its first 11 bytes
    // only; every other header over all of it.
    std::size_t checked = type == rar4MainHead && size > 13 ? 13 : size;
    if ((crc32Of(header.data() + 2, checked - 2) & 0xFFFF) != readLe16(header.data()) &&
        (crc32Of(header.data() + 2, size - 2) & 0xFFFF) != readLe16(header.data())) {
      walk->fail(ArchiveStatus::Damaged, "header CRC error");
      return VolumeEnd::Broken;
    }
    std::uint64_t data = 0;
    if (type == rar4FileHead || type == rar4ServiceHead) {
      if (size < 32) {
        walk->fail(ArchiveStatus::Damaged, "file header too short");
        return VolumeEnd::Broken;
      }
      data = readLe32(header.data() + 7);
      if ((flags & 0x0100) != 0) {
        if (size < 40) {
          walk->fail(ArchiveStatus::Damaged, "file header too short");
          return VolumeEnd::Broken;
        }
        data |= static_cast<std::uint64_t>(readLe32(header.data() + 32)) << 32;
      }
    } else if ((flags & 0x8000) != 0) {
      if (size < 11) {
        walk->fail(ArchiveStatus::Damaged, "header too short");
        return VolumeEnd::Broken;
      }
      data = readLe32(header.data() + 7);
    }
    if (src.size() - at - size < data) {
      walk->fail(ArchiveStatus::Incomplete, "archive ends inside a member's data");
      return VolumeEnd::Broken;
    }
    if (type == rar4MainHead) {
      mainFlags = flags;
      sawMain = true;
      if ((flags & 0x0080) != 0) {
        walk->fail(ArchiveStatus::Encrypted, "headers are encrypted");
        return VolumeEnd::Broken;
      }
      if ((flags & 0x0008) != 0) out->solid = true;
    } else if (type == rar4FileHead) {
      if (!sawMain) {
        walk->fail(ArchiveStatus::Damaged, "file header before the main header");
        return VolumeEnd::Broken;
      }
      if (!readRar4File(walk, src, header, at, data)) return VolumeEnd::Broken;
    } else if (type == rar4EndHead) {
      return (flags & 0x0001) != 0 ? VolumeEnd::MoreFollow : VolumeEnd::Last;
    }
    at += size + data;
  }
}

// ---- RAR5 ----

struct Rar5Header {
  std::uint64_t type = 0, flags = 0, extraSize = 0, dataSize = 0;
  std::size_t bodyAt = 0;    // first byte after the common fields
  std::size_t extraAt = 0;   // where the extra area begins
  std::size_t end = 0;       // the header's size
};

// Reads the header at `at` into *buf and its common fields into *h; *total
// is the header's bytes from its CRC on. False (with the walk failed) when
// it is cut, too large, fails its CRC or contradicts itself.
bool readRar5Header(Walk* walk, const ByteSource& src, std::uint64_t at, std::vector<unsigned char>* buf, Rar5Header* h,
                    std::uint64_t* total) {
  unsigned char start[16];  // the CRC and a size of at most 3 bytes (2 MiB), and room
  std::size_t got = src.read(at, start, sizeof start);
  std::size_t pos = 4;
  std::uint64_t size = 0;
  if (got < 5 || !readVint(start, got, &pos, &size) || size == 0 || size > rar5MaxHeader) {
    walk->fail(got < 5 ? ArchiveStatus::Incomplete : ArchiveStatus::Damaged, "header cut short or damaged");
    return false;
  }
  *total = pos + size;
  if (src.size() - at < *total) {
    walk->fail(ArchiveStatus::Incomplete, "archive ends inside a header");
    return false;
  }
  buf->resize(static_cast<std::size_t>(*total));
  if (!src.readExactly(at, buf->data(), buf->size())) {
    walk->fail(ArchiveStatus::Unreadable, "cannot read a header");
    return false;
  }
  const unsigned char* p = buf->data();
  if (crc32Of(p + 4, buf->size() - 4) != readLe32(p)) {
    walk->fail(ArchiveStatus::Damaged, "header CRC error");
    return false;
  }
  const std::size_t end = buf->size();
  if (!readVint(p, end, &pos, &h->type) || !readVint(p, end, &pos, &h->flags) ||
      ((h->flags & 1) != 0 && !readVint(p, end, &pos, &h->extraSize)) ||
      ((h->flags & 2) != 0 && !readVint(p, end, &pos, &h->dataSize)) || h->extraSize > end - pos) {
    walk->fail(ArchiveStatus::Damaged, "header fields beyond the header");
    return false;
  }
  h->bodyAt = pos;
  h->extraAt = end - static_cast<std::size_t>(h->extraSize);
  h->end = end;
  return true;
}

// The file header's own fields and extra records into a member.
bool readRar5File(Walk* walk, const std::vector<unsigned char>& buf, const Rar5Header& h, ArchiveMember* m,
                  RarMemberFacts* facts) {
  const unsigned char* p = buf.data();
  std::size_t pos = h.bodyAt;
  const std::size_t end = h.extraAt;
  std::uint64_t fileFlags = 0, size = 0, attributes = 0, compression = 0, host = 0, nameSize = 0;
  bool fine = readVint(p, end, &pos, &fileFlags) && readVint(p, end, &pos, &size) && readVint(p, end, &pos, &attributes);
  if (fine && (fileFlags & 0x2) != 0) fine = (pos += 4) <= end;
  if (fine && (fileFlags & 0x4) != 0) {
    fine = pos + 4 <= end;
    if (fine) m->crc = readLe32(p + pos);
    m->hasCrc = fine;
    pos += 4;
  }
  fine = fine && readVint(p, end, &pos, &compression) && readVint(p, end, &pos, &host) &&
         readVint(p, end, &pos, &nameSize) && nameSize <= end - pos;
  if (!fine) {
    walk->fail(ArchiveStatus::Damaged, "file header fields beyond the header");
    return false;
  }
  m->name.assign(reinterpret_cast<const char*>(p + pos), static_cast<std::size_t>(nameSize));
  m->size = size;
  m->packedSize = h.dataSize;
  m->folder = (fileFlags & 0x1) != 0;
  if (m->folder) m->hasCrc = false;
  facts->unpackVersion = (compression & 0x3F) == 0 ? 50 : 70;
  facts->stored = ((compression >> 7) & 0x7) == 0;
  // Extra records: size, type, data. Encryption (1) and redirection (5)
  // matter here; hashes (2) are BLAKE2sp, which libarchive checks itself.
  pos = h.extraAt;
  while (pos < h.end) {
    std::uint64_t recordSize = 0, type = 0;
    if (!readVint(p, h.end, &pos, &recordSize) || recordSize == 0 || recordSize > h.end - pos) break;
    std::size_t recordEnd = pos + static_cast<std::size_t>(recordSize);
    if (readVint(p, recordEnd, &pos, &type)) {
      if (type == 1) m->encrypted = true;
      if (type == 5) facts->link = true;
    }
    pos = recordEnd;
  }
  return true;
}

VolumeEnd walkRar5Volume(Walk* walk, const ByteSource& src) {
  RarListing* out = walk->out;
  std::uint64_t at = sizeof rar5Signature;
  std::vector<unsigned char> buf;
  bool volume = false;
  bool sawMain = false;
  for (;;) {
    if (at == src.size()) {
      walk->fail(ArchiveStatus::Incomplete, "archive ends without its end header");
      return VolumeEnd::Broken;
    }
    Rar5Header h;
    std::uint64_t total = 0;
    if (!readRar5Header(walk, src, at, &buf, &h, &total)) return VolumeEnd::Broken;
    if (src.size() - at - total < h.dataSize) {
      walk->fail(ArchiveStatus::Incomplete, "archive ends inside a member's data");
      return VolumeEnd::Broken;
    }
    std::size_t pos = h.bodyAt;
    if (h.type == 4) {
      walk->fail(ArchiveStatus::Encrypted, "headers are encrypted");
      return VolumeEnd::Broken;
    } else if (h.type == 1) {
      std::uint64_t archiveFlags = 0;
      if (!readVint(buf.data(), h.extraAt, &pos, &archiveFlags)) {
        walk->fail(ArchiveStatus::Damaged, "main header damaged");
        return VolumeEnd::Broken;
      }
      volume = (archiveFlags & 0x1) != 0;
      if ((archiveFlags & 0x4) != 0) out->solid = true;
      sawMain = true;
    } else if (h.type == 2) {
      if (!sawMain) {
        walk->fail(ArchiveStatus::Damaged, "file header before the main header");
        return VolumeEnd::Broken;
      }
      ArchiveMember m;
      RarMemberFacts facts;
      if (!readRar5File(walk, buf, h, &m, &facts)) return VolumeEnd::Broken;
      if (!addPart(walk, m, facts, (h.flags & 0x08) != 0, (h.flags & 0x10) != 0)) return VolumeEnd::Broken;
    } else if (h.type == 5) {
      std::uint64_t endFlags = 0;
      if (!readVint(buf.data(), h.extraAt, &pos, &endFlags)) endFlags = volume ? 1 : 0;
      return (endFlags & 0x1) != 0 ? VolumeEnd::MoreFollow : VolumeEnd::Last;
    }
    at += total + h.dataSize;
  }
}

}  // namespace

RarFormat rarFormatOf(const unsigned char* start, std::size_t size) {
  if (size >= sizeof rar5Signature && std::memcmp(start, rar5Signature, sizeof rar5Signature) == 0) return RarFormat::Rar5;
  if (size >= sizeof rar4Signature && std::memcmp(start, rar4Signature, sizeof rar4Signature) == 0) return RarFormat::Rar4;
  return RarFormat::None;
}

RarListing listRarHeaders(const std::vector<ByteSource>& volumes) {
  RarListing out;
  Walk walk{&out};
  out.complete = true;
  for (std::size_t v = 0; v < volumes.size(); ++v) {
    unsigned char start[rarSignatureBytes] = {};
    std::size_t got = volumes[v].read(0, start, sizeof start);
    RarFormat format = rarFormatOf(start, got);
    if (format == RarFormat::None || (v > 0 && format != out.format)) {
      walk.fail(v == 0 ? ArchiveStatus::Unsupported : ArchiveStatus::Incomplete,
                v == 0 ? "not a RAR archive" : "a volume is not of the set");
      return out;
    }
    out.format = format;
    out.volumesUsed = v + 1;
    VolumeEnd end = format == RarFormat::Rar5 ? walkRar5Volume(&walk, volumes[v]) : walkRar4Volume(&walk, volumes[v]);
    if (end == VolumeEnd::Broken) return out;
    if (end == VolumeEnd::Last) {
      if (walk.splitOpen) walk.fail(ArchiveStatus::Incomplete, "the last member continues in a missing volume");
      return out;
    }
  }
  walk.fail(ArchiveStatus::Incomplete, "a volume of the set is missing");
  return out;
}
