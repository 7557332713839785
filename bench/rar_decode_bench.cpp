// RAR decoding benchmark helper.
//   rar_decode_bench make OUT.rar      writes a 16 MB archive made by the
//                                      test-side encoder: lz.bin (8 MB of
//                                      text and noise) and audio.bin (8 MB,
//                                      2-channel audio blocks)
//   rar_decode_bench time ARCHIVE...   extracts every version-20 member with
//                                      rarExtractMember from the archive held
//                                      in memory (best of 3) and prints
//                                      "ours ARCHIVE MEMBER BYTES SECONDS OK"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#include "archive/rar_reader.h"
#include "core/byte_source.h"
#include "support/program_runner.h"
#include "support/rar20_encoder.h"
#include "support/rar_archive_writer.h"
#include "support/rar_test_support.h"

namespace {

// Builds two members for the encoder: lz.bin as one block of eight parts, each 896K of text then
// 128K of noise (8 MB in all), and audio.bin as eight 1 MB 2-channel audio parts, each in its own
// block. Returns 0 when the archive is written, 1 otherwise.
int make(const char* path) {
  rar20::Script lz;
  lz.beginMember();
  lz.block();
  for (std::uint32_t part = 0; part < 8; ++part) {
    lz.compress(rartest::textData(896 * 1024, 100 + part));
    lz.compress(rartest::noiseData(128 * 1024, 200 + part));
  }
  rar20::Script audio;
  audio.beginMember();
  for (std::uint32_t part = 0; part < 8; ++part) {
    // The third plan value is false only for the first block, so only that block differs in this
    // respect.
    audio.block(rar20::BlockPlan{true, 2, part > 0});
    audio.audio(rartest::audioData(1024 * 1024, 2, 300 + part));
  }
  std::vector<RarMemberPlan> members = {compressedMember("lz.bin", rar20::encode(lz)[0]),
                                        compressedMember("audio.bin", rar20::encode(audio)[0])};
  return writeBytes(path, buildRarArchive(members, false)) ? 0 : 1;
}

// Runs the extraction three times and returns the shortest time. *ok holds the check of the last
// round only.
double extractSeconds(const ByteSource& archive, const RarEntry* e, bool* ok) {
  double best = 1e9;
  for (int round = 0; round < 3; ++round) {
    unsigned char* data = nullptr;
    std::uint32_t delivered = 0;
    // The clock spans only the rarExtractMember call; the CRC check and free stay outside the
    // timing.
    auto start = std::chrono::steady_clock::now();
    bool done = rarExtractMember(archive, e->name, 0xFFFFFFFF, &data, &delivered) == RarMemberStatus::Extracted;
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    *ok = done && delivered == e->unpackedSize && crc32(0, data, delivered) == e->fileCrc;
    std::free(data);
    if (took.count() < best) best = took.count();
  }
  return best;
}

int timeArchives(int count, char** paths) {
  for (int i = 0; i < count; ++i) {
    // Reading the whole file first keeps disk input out of every timing.
    const std::string bytes = readBytes(paths[i]);
    const ByteSource archive =
        ByteSource::inMemory(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    RarEntry* head = nullptr;
    rarListArchive(archive, &head);
    for (RarEntry* e = head; e != nullptr; e = e->next) {
      // Members of any other unpack version, method 0x30 and empty members print no line.
      if (e->unpackVersion != 20 || e->method == 0x30 || e->unpackedSize == 0) continue;
      bool ok = false;
      double seconds = extractSeconds(archive, e, &ok);
      std::printf("ours\t%s\t%s\t%u\t%.6f\t%s\n", paths[i], e->name, e->unpackedSize, seconds,
                  ok ? "OK" : "BAD");
    }
    rarFreeList(head);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "make") == 0) return make(argv[2]);
  // "time" needs at least one archive path. It always returns 0, even when a member prints BAD.
  if (argc >= 3 && std::strcmp(argv[1], "time") == 0) return timeArchives(argc - 2, argv + 2);
  std::fprintf(stderr, "usage: rar_decode_bench make OUT.rar | time ARCHIVE...\n");
  return 2;
}
