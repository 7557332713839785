#include "archive/whole_inflate.h"

#include <libdeflate.h>

namespace {

// A decompressor holds some kilobytes of tables and no state between
// calls; one for each call costs less than a microsecond and keeps the
// readers free to run on any thread.
class Decompressor {
 public:
  Decompressor() : d_(libdeflate_alloc_decompressor()) {}
  ~Decompressor() { libdeflate_free_decompressor(d_); }
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;
  libdeflate_decompressor* get() const { return d_; }

 private:
  libdeflate_decompressor* d_;
};

}  // namespace

bool inflateRawWhole(const unsigned char* in, std::size_t inSize, unsigned char* out, std::size_t outSize,
                     std::size_t* used) {
  Decompressor d;
  if (d.get() == nullptr || outSize == 0) return false;
  // No count of output asked for: libdeflate then insists on filling it.
  return libdeflate_deflate_decompress_ex(d.get(), in, inSize, out, outSize, used, nullptr) == LIBDEFLATE_SUCCESS;
}

bool inflateGzipMemberWhole(const unsigned char* in, std::size_t inSize, unsigned char* out, std::size_t outSize,
                            std::size_t* used) {
  Decompressor d;
  if (d.get() == nullptr || outSize == 0) return false;
  return libdeflate_gzip_decompress_ex(d.get(), in, inSize, out, outSize, used, nullptr) == LIBDEFLATE_SUCCESS;
}
