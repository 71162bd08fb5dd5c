// The libdeflate adapter behind WholeInflater and zip_crc32. libdeflate
// inflates a whole buffer in one call, a good deal faster than zlib's
// streaming inflate, and computes the CRC with carry-less multiplication.
#include "platform/archive/whole_inflater.h"

#include <libdeflate.h>

namespace platform {

WholeInflater::WholeInflater() : decompressor_(libdeflate_alloc_decompressor()) {}

WholeInflater::~WholeInflater() { libdeflate_free_decompressor(decompressor_); }

base::Status WholeInflater::inflate(const uint8_t* data, size_t size, size_t declared_size, ByteBuffer& out) {
    if (decompressor_ == nullptr) return base::make_error(base::ErrorKind::Io, "out of memory for inflating");
    out.reserve(declared_size);
    size_t used = 0;
    size_t produced = 0;
    const libdeflate_result result =
        libdeflate_deflate_decompress_ex(decompressor_, data, size, out.data(), declared_size, &used, &produced);
    switch (result) {
        case LIBDEFLATE_SUCCESS:
            if (produced != declared_size)
                return base::make_error(base::ErrorKind::Malformed, "unpacks to fewer bytes than declared");
            return base::Status::success();
        case LIBDEFLATE_INSUFFICIENT_SPACE:
            return base::make_error(base::ErrorKind::Malformed, "unpacks to more than its declared size");
        default:
            return base::make_error(base::ErrorKind::Malformed, "is damaged: not a complete deflate stream");
    }
}

// libdeflate reads a null buffer as "give the starting value", whatever `crc` is.
uint32_t zip_crc32(uint32_t crc, const uint8_t* data, size_t size) {
    return size == 0 ? crc : libdeflate_crc32(crc, data, size);
}

}  // namespace platform
