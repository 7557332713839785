// Decoding an encoded 7z header with liblzma. 7-Zip and libarchive write
// the header with LZMA, LZMA2 or Copy only; the header's LZMA stream has no
// end marker, so decoding stops when the header's stated size is reached.
// The coder's memory was judged before (judgeSevenZipHeaderFolder).
#include <lzma.h>

#include <cstdlib>
#include <cstring>

#include "archive/sevenzip_archive.h"
#include "archive/sevenzip_methods.h"

namespace {

bool decodeLzma(const SevenZipCoder& coder, const std::vector<unsigned char>& packed,
                std::vector<unsigned char>* out) {
  lzma_filter filters[2] = {};
  filters[0].id = coder.id == sevenZipLzma2Id ? LZMA_FILTER_LZMA2 : LZMA_FILTER_LZMA1;
  filters[1].id = LZMA_VLI_UNKNOWN;
  if (lzma_properties_decode(&filters[0], nullptr, coder.properties.data(), coder.properties.size()) != LZMA_OK) {
    return false;
  }
  lzma_stream stream = LZMA_STREAM_INIT;
  lzma_ret ret = lzma_raw_decoder(&stream, filters);
  std::free(filters[0].options);
  if (ret != LZMA_OK) return false;
  stream.next_in = packed.data();
  stream.avail_in = packed.size();
  stream.next_out = out->data();
  stream.avail_out = out->size();
  // Each round either takes input or gives output; once neither is left,
  // or the stream has ended, there is no more to come.
  while (stream.avail_out > 0 && ret == LZMA_OK) {
    std::size_t before = stream.avail_in + stream.avail_out;
    ret = lzma_code(&stream, LZMA_RUN);
    if (stream.avail_in + stream.avail_out == before) break;
  }
  bool whole = stream.avail_out == 0 && (ret == LZMA_OK || ret == LZMA_STREAM_END);
  lzma_end(&stream);
  return whole;
}

}  // namespace

bool decodeSevenZipHeaderFolder(const SevenZipCoder& coder, const std::vector<unsigned char>& packed,
                                std::vector<unsigned char>* out) {
  if (coder.id != sevenZipCopyId) return decodeLzma(coder, packed, out);
  if (packed.size() < out->size()) return false;
  std::memcpy(out->data(), packed.data(), out->size());
  return true;
}
