// The floor of packing images as TorrentZip archives: every file named on
// the command line (or listed, one path a line, in a file given as
// "@LIST") read and deflated at level 9 with the raw-stream settings the
// archives use, one after the other on one core, nothing written. What is
// left of a tidy run's time above this is the price of everything else:
// the walk, identification, writing, reading back, syncing and moving.
//
//   deflate_floor FILE... | @LIST
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::size_t deflated(const std::string& data, std::vector<unsigned char>* out) {
  z_stream stream{};
  if (deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return 0;
  out->resize(deflateBound(&stream, static_cast<uLong>(data.size())));
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = out->data();
  stream.avail_out = static_cast<uInt>(out->size());
  deflate(&stream, Z_FINISH);
  std::size_t size = stream.total_out;
  deflateEnd(&stream);
  return size;
}

std::vector<std::string> pathsOf(int argc, char** argv) {
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    if (word.empty() || word[0] != '@') {
      paths.push_back(word);
      continue;
    }
    std::ifstream list(word.substr(1));
    for (std::string line; std::getline(list, line);) {
      if (!line.empty()) paths.push_back(line);
    }
  }
  return paths;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<unsigned char> out;
  unsigned long long in = 0, packed = 0;
  std::vector<std::string> paths = pathsOf(argc, argv);
  for (const std::string& path : paths) {
    std::ifstream file(path, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    in += data.size();
    packed += deflated(data, &out);
  }
  std::fprintf(stderr, "%zu files, %llu bytes deflated to %llu\n", paths.size(), in, packed);
  return paths.empty() ? 1 : 0;
}
