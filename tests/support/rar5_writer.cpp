#include "support/rar5_writer.h"

#include <zlib.h>

#include <cstdint>

namespace {

const std::string signature("Rar!\x1a\x07\x01\x00", 8);

std::string vint(std::uint64_t value) {
  std::string out;
  do {
    unsigned char b = value & 0x7F;
    value >>= 7;
    if (value != 0) b |= 0x80;
    out += static_cast<char>(b);
  } while (value != 0);
  return out;
}

std::string le32(std::uint32_t value) {
  std::string out;
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

std::uint32_t crcOf(const std::string& bytes) {
  return static_cast<std::uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// A block: CRC-32 of what follows it, the size, then type, flags and body
// (a data size among them when the block has data).
std::string block(std::uint64_t type, std::uint64_t flags, const std::string& fields) {
  std::string rest = vint(type) + vint(flags) + fields;
  std::string sized = vint(rest.size()) + rest;
  return le32(crcOf(sized)) + sized;
}

std::string mainBlock(std::size_t volume, std::size_t volumes) {
  std::uint64_t flags = 0;
  std::string number;
  if (volumes > 1) flags |= 0x1;
  if (volume > 0) {
    flags |= 0x2;
    number = vint(volume);
  }
  return block(1, 0, vint(flags) + number);
}

// A stored file's block followed by its data (a part of it when split:
// `before` and `after` say whether parts stand in the previous or the next
// volume). `crc` is the part's for every part but the last, the whole
// member's there.
std::string fileBlock(const std::string& name, std::uint64_t size, const std::string& data, std::uint32_t crc,
                      bool before, bool after, bool encrypted = false) {
  std::uint64_t headerFlags = 0x2 | (before ? 0x8 : 0) | (after ? 0x10 : 0) | (encrypted ? 0x1 : 0);
  // An encryption record (type 1): AES-256, no password check, a zero
  // salt and IV. Only its presence matters to a reader without the password.
  std::string record = vint(1) + vint(0) + vint(0) + vint(15) + std::string(32, '\0');
  std::string extra = encrypted ? vint(record.size()) + record : "";
  std::string fields = encrypted ? vint(extra.size()) : "";
  fields += vint(data.size());  // the data size
  fields += vint(0x4);                     // file flags: CRC-32 present
  fields += vint(size) + vint(0x20);       // unpacked size, attributes
  fields += le32(crc);
  fields += vint(0);  // compression: version 0, stored
  fields += vint(0);  // host: Windows
  fields += vint(name.size()) + name + extra;
  return block(2, headerFlags, fields) + data;
}

std::string endBlock(bool more) { return block(5, 0, vint(more ? 1 : 0)); }

}  // namespace

std::string makeRar5(const std::vector<Rar5Member>& members, bool encrypted) {
  std::string out = signature + mainBlock(0, 1);
  for (const auto& [name, data] : members) {
    out += fileBlock(name, data.size(), data, crcOf(data), false, false, encrypted);
  }
  return out + endBlock(false);
}

std::vector<std::string> makeRar5Volumes(const Rar5Member& member, std::size_t volumes) {
  const std::string& data = member.second;
  const std::size_t part = data.size() / volumes;
  std::vector<std::string> out;
  for (std::size_t v = 0; v < volumes; ++v) {
    const bool last = v + 1 == volumes;
    std::string piece = data.substr(v * part, last ? std::string::npos : part);
    std::uint32_t crc = last ? crcOf(data) : crcOf(piece);
    out.push_back(signature + mainBlock(v, volumes) +
                  fileBlock(member.first, data.size(), piece, crc, v > 0, !last) + endBlock(!last));
  }
  return out;
}
