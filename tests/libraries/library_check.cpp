// Reads 7z archives through libarchive and compares every member with the
// file of the same name in a folder of originals, then inflates one raw
// deflate stream (made here with zlib) through libdeflate and checks its
// CRC-32 against zlib's. It is built for both systems, so that the static
// libraries the Windows build links are checked under wine the way Debian's
// are on Linux (tests/libraries/library_check_test.cpp runs it).
//
//   library_check ORIGINALS NAME[,NAME...] ARCHIVE...
//
// Every archive must hold exactly the named members (folders aside), each
// equal to its original byte for byte. One line per archive; exit status 0
// when all of them pass, 1 otherwise, 2 for a wrong command line.
#include <archive.h>
#include <archive_entry.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool readFile(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

std::vector<std::string> splitNames(const std::string& list) {
  std::vector<std::string> names;
  std::stringstream in(list);
  for (std::string name; std::getline(in, name, ',');) {
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

// Empty when the archive holds exactly `originals`, else what differs.
std::string checkArchive(const std::string& path, const std::map<std::string, std::string>& originals) {
  struct archive* a = archive_read_new();
  archive_read_support_format_7zip(a);
  std::string problem;
  std::map<std::string, bool> seen;
  if (archive_read_open_filename(a, path.c_str(), 65536) != ARCHIVE_OK) {
    problem = std::string("cannot open: ") + archive_error_string(a);
  }
  struct archive_entry* entry = nullptr;
  while (problem.empty()) {
    int status = archive_read_next_header(a, &entry);
    if (status == ARCHIVE_EOF) break;
    if (status != ARCHIVE_OK) {
      problem = std::string("header: ") + archive_error_string(a);
      break;
    }
    if (archive_entry_filetype(entry) == AE_IFDIR) continue;
    std::string name = archive_entry_pathname(entry);
    std::string data;
    char block[16384];
    la_ssize_t n;
    while ((n = archive_read_data(a, block, sizeof block)) > 0) data.append(block, static_cast<size_t>(n));
    auto original = originals.find(name);
    if (n < 0) {
      problem = name + ": " + archive_error_string(a);
    } else if (original == originals.end()) {
      problem = name + ": not among the originals";
    } else if (seen[name]) {
      problem = name + ": listed twice";
    } else if (data != original->second) {
      problem = name + ": " + std::to_string(data.size()) + " bytes differ from the original's " +
                std::to_string(original->second.size());
    }
    seen[name] = true;
  }
  for (const auto& original : originals) {
    if (problem.empty() && !seen[original.first]) problem = original.first + ": missing";
  }
  archive_read_free(a);
  return problem;
}

// zlib deflates `data` raw; libdeflate must give it back, and both CRC-32s
// must agree.
std::string checkLibdeflate(const std::string& data) {
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return "deflateInit2 failed";
  std::string packed(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(&packed[0]);
  z.avail_out = static_cast<uInt>(packed.size());
  int status = deflate(&z, Z_FINISH);
  packed.resize(z.total_out);
  deflateEnd(&z);
  if (status != Z_STREAM_END) return "deflate did not finish";

  struct libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  if (d == nullptr) return "libdeflate_alloc_decompressor failed";
  std::string unpacked(data.size(), '\0');
  size_t actual = 0;
  enum libdeflate_result result =
      libdeflate_deflate_decompress(d, packed.data(), packed.size(), &unpacked[0], unpacked.size(), &actual);
  libdeflate_free_decompressor(d);
  if (result != LIBDEFLATE_SUCCESS) return "libdeflate_deflate_decompress: result " + std::to_string(result);
  if (actual != data.size() || unpacked != data) return "libdeflate_deflate_decompress: wrong bytes";
  uint32_t ours = libdeflate_crc32(0, data.data(), data.size());
  uLong theirs = crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
  if (ours != theirs) return "libdeflate_crc32 differs from zlib's crc32";
  char line[80];
  std::snprintf(line, sizeof line, "inflated %zu bytes from %zu, CRC-32 %08X", actual, packed.size(),
                static_cast<unsigned>(ours));
  std::printf("libdeflate: %s\n", line);
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: library_check ORIGINALS NAME[,NAME...] ARCHIVE...\n");
    return 2;
  }
  std::map<std::string, std::string> originals;
  std::string largest;
  for (const std::string& name : splitNames(argv[2])) {
    if (!readFile(std::string(argv[1]) + "/" + name, &originals[name])) {
      std::fprintf(stderr, "library_check: cannot read the original %s\n", name.c_str());
      return 2;
    }
    if (originals[name].size() > largest.size()) largest = originals[name];
  }
  int failures = 0;
  std::printf("libarchive: %s\n", archive_version_details());
  for (int i = 3; i < argc; ++i) {
    std::string problem = checkArchive(argv[i], originals);
    std::printf("%s: %s\n", argv[i], problem.empty() ? "ok" : problem.c_str());
    if (!problem.empty()) ++failures;
  }
  std::string problem = checkLibdeflate(largest);
  if (!problem.empty()) {
    std::printf("libdeflate: %s\n", problem.c_str());
    ++failures;
  }
  return failures == 0 ? 0 : 1;
}
