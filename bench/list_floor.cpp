// The floor under `list`: the bare bones of its job over one folder, and
// nothing else. Every file of the folder is opened, its size taken from the
// open handle, read whole in one read and closed; a gzip file is inflated
// (its trailer checked) and every image's CRC-32 is computed over the data
// behind its 128-byte header. No table, no lists, no messages, no database.
//
//   list_floor zlib|libdeflate [FOLDER]
//
// In two forms, so that the bench measures the program beside both: zlib's
// inflate and CRC-32, and libdeflate's. It prints the count of images and
// the XOR of their CRCs, which both forms must agree on.
#include <dirent.h>
#include <fcntl.h>
#include <libdeflate.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr std::size_t headerSize = 128;

// A block that only grows, never cleared: the floor pays for no bytes it
// does not read or write. It starts on a page boundary, as the program's
// image buffer does: the kernel copies from the page cache faster into a
// page-aligned destination, and a floor without it would be slower than
// the program for no fault of the program's.
constexpr std::size_t pageAlignment = 4096;
struct Bytes {
  void* block = nullptr;
  unsigned char* data = nullptr;
  std::size_t size = 0, room = 0;
  ~Bytes() { std::free(block); }
  bool resize(std::size_t n) {
    if (n > room) {
      std::free(block);
      block = std::malloc(n + pageAlignment);
      auto address = reinterpret_cast<std::uintptr_t>(block);
      data = block == nullptr ? nullptr
                              : static_cast<unsigned char*>(block) + (pageAlignment - address % pageAlignment) % pageAlignment;
      room = data != nullptr ? n : 0;
    }
    size = data != nullptr ? n : 0;
    return data != nullptr;
  }
};

struct Totals {
  unsigned long images = 0;
  std::uint32_t crcs = 0;
};

bool endsWith(const char* name, const char* tail) {
  std::size_t n = std::strlen(name), t = std::strlen(tail);
  return n >= t && std::strcmp(name + n - t, tail) == 0;
}

// open, fstat, read, close: what any reader of a whole file must do.
bool readWhole(const char* name, Bytes* bytes) {
  int fd = open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (ok && bytes->resize(static_cast<std::size_t>(st.st_size))) {
    ok = read(fd, bytes->data, bytes->size) == static_cast<ssize_t>(bytes->size);
  }
  close(fd);
  return ok;
}

std::uint32_t trailerSize(const Bytes& gz) {
  const unsigned char* p = gz.data + gz.size - 4;
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

struct Zlib {
  static std::uint32_t crc(const unsigned char* data, std::size_t size) {
    return static_cast<std::uint32_t>(crc32(0L, data, static_cast<uInt>(size)));
  }
  bool gunzip(const Bytes& gz, Bytes* out) {
    z_stream s{};
    if (inflateInit2(&s, 15 + 16) != Z_OK) return false;
    s.next_in = gz.data;
    s.avail_in = static_cast<uInt>(gz.size);
    s.next_out = out->data;
    s.avail_out = static_cast<uInt>(out->size);
    bool ok = inflate(&s, Z_FINISH) == Z_STREAM_END;
    inflateEnd(&s);
    return ok;
  }
};

struct LibDeflate {
  LibDeflate() : d(libdeflate_alloc_decompressor()) {}
  ~LibDeflate() { libdeflate_free_decompressor(d); }
  static std::uint32_t crc(const unsigned char* data, std::size_t size) { return libdeflate_crc32(0, data, size); }
  bool gunzip(const Bytes& gz, Bytes* out) {
    return libdeflate_gzip_decompress(d, gz.data, gz.size, out->data, out->size, nullptr) ==
           LIBDEFLATE_SUCCESS;
  }
  libdeflate_decompressor* d;
};

template <class Form>
void take(Form& form, const char* name, const Bytes& file, Bytes* image, Totals* totals) {
  const Bytes* data = &file;
  if (endsWith(name, ".gz")) {
    if (file.size < 18 || !image->resize(trailerSize(file)) || !form.gunzip(file, image)) return;
    data = image;
  } else if (!endsWith(name, ".a78")) {
    return;
  }
  if (data->size <= headerSize) return;
  totals->crcs ^= Form::crc(data->data + headerSize, data->size - headerSize);
  ++totals->images;
}

template <class Form>
int walk(const char* folder) {
  if (chdir(folder) != 0) return 1;
  DIR* dir = opendir(".");
  if (dir == nullptr) return 1;
  Form form;
  Totals totals;
  Bytes file, image;
  while (dirent* d = readdir(dir)) {
    if (d->d_type != DT_REG || !readWhole(d->d_name, &file)) continue;
    take(form, d->d_name, file, &image, &totals);
  }
  closedir(dir);
  std::printf("%lu images, CRCs %08x\n", totals.images, totals.crcs);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string form = argc > 1 ? argv[1] : "";
  const char* folder = argc > 2 ? argv[2] : ".";
  if (form == "zlib") return walk<Zlib>(folder);
  if (form == "libdeflate") return walk<LibDeflate>(folder);
  std::fprintf(stderr, "usage: list_floor zlib|libdeflate [FOLDER]\n");
  return 2;
}
