/*
 * Builds RAR version 2 archives in memory from member plans and saves bytes to disk.
 * compressedMember and storedMember fill a plan with the name, the packed bytes, the unpacked size
 * and the CRC-32 of the plain bytes. buildRarArchive lays down the marker, a main header, each
 * file header followed by its packed bytes, and an end header. Every header gets its CRC through
 * appendHeader before it is appended.
 */
#include "support/rar_archive_writer.h"

#include <zlib.h>

#include <cstdio>

namespace {

// Little-endian, low byte first, as every multi-byte header field is; put32 writes the low half
// before the high half.
void put16(std::vector<std::uint8_t>* out, std::uint32_t v) {
  out->push_back(std::uint8_t(v));
  out->push_back(std::uint8_t(v >> 8));
}
void put32(std::vector<std::uint8_t>* out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// The header CRC is the low half of the CRC-32 of the header from byte 2.
void appendHeader(std::vector<std::uint8_t>* out, std::vector<std::uint8_t> header) {
  // Callers leave header bytes 0 and 1 as placeholders, which are overwritten here, so each header
  // must be at least two bytes long and the CRC covers everything after them.
  std::uint32_t crc = crc32(0, header.data() + 2, uInt(header.size() - 2));
  header[0] = std::uint8_t(crc);
  header[1] = std::uint8_t(crc >> 8);
  out->insert(out->end(), header.begin(), header.end());
}

}  // namespace

RarMemberPlan compressedMember(const std::string& name, const rar20::EncodedMember& m) {
  RarMemberPlan plan;
  plan.name = name;
  plan.packed = m.packed;
  plan.unpackedSize = std::uint32_t(m.plain.size());
  plan.crc = crc32(0, m.plain.data(), uInt(m.plain.size()));
  // Flag 0x10 marks a member whose decoding carries on from the window the previous member left.
  plan.flags = m.continuesSolid ? 0x10 : 0;
  return plan;
}

RarMemberPlan storedMember(const std::string& name, const std::vector<std::uint8_t>& data) {
  RarMemberPlan plan;
  plan.name = name;
  plan.packed = data;
  plan.unpackedSize = std::uint32_t(data.size());
  plan.crc = crc32(0, data.data(), uInt(data.size()));
  plan.method = 0x30;
  return plan;
}

std::vector<std::uint8_t> buildRarArchive(const std::vector<RarMemberPlan>& members, bool solid) {
  std::vector<std::uint8_t> out = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
  // Main header: type 0x73, flags (0x08 when solid), header size 13 (2 CRC + 1 type + 2 flags + 2
  // size + 6 zero bytes).
  std::vector<std::uint8_t> main = {0, 0, 0x73};
  put16(&main, solid ? 0x08 : 0);
  put16(&main, 13);
  put16(&main, 0);
  put32(&main, 0);
  appendHeader(&out, main);
  for (const RarMemberPlan& m : members) {
    std::vector<std::uint8_t> h = {0, 0, 0x74};
    // 0x8000: data follow; 0x80: a 1 MB dictionary, the decoder's window.
    put16(&h, 0x8000u | 0x80u | m.flags);
    // Header size: 32 fixed bytes (CRC through attributes, counted field by field below) plus the
    // name bytes.
    put16(&h, std::uint32_t(32 + m.name.size()));
    put32(&h, std::uint32_t(m.packed.size()));
    put32(&h, m.unpackedSize);
    h.push_back(2);  // host OS: Win32
    put32(&h, m.crc);
    put32(&h, 0x5A8C6000);  // 2025-04-12 12:00, DOS format
    h.push_back(m.version);
    h.push_back(m.method);
    put16(&h, std::uint32_t(m.name.size()));
    put32(&h, 0x20);  // archive attribute
    h.insert(h.end(), m.name.begin(), m.name.end());
    appendHeader(&out, h);
    out.insert(out.end(), m.packed.begin(), m.packed.end());
  }
  // End header: type 0x7B, flags 0x4000 written little-endian, size 7.
  appendHeader(&out, {0, 0, 0x7B, 0x00, 0x40, 7, 0});
  return out;
}

bool writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose runs even after a short write, so the file is closed either way, and a failed close
  // also reports false.
  return std::fclose(f) == 0 && ok;
}
