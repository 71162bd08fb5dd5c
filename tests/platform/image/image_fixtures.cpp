/*
 * Assembles PNG files by hand and has TurboJPEG encode the JPEG ones. make_png writes the
 * signature, header, extra chunks, image data and end in that order, and each chunk passes through
 * png_chunk, which adds its length and checksum. The header is never compared with the rows, which
 * lets a test describe an image that the data does not contain. Both JPEG makers share jpeg_of,
 * which throws when encoding fails.
 */
#include "platform/image/image_fixtures.h"

#include <turbojpeg.h>
#include <zlib.h>

#include <stdexcept>

namespace image_fixtures {
namespace {

// PNG stores numbers with the high byte first, whatever the machine does: 4000 is 0x0FA0 and
// becomes 00 00 0F A0.
void put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

std::vector<uint8_t> jpeg_of(int width, int height, const std::vector<uint8_t>& pixels, int format, int subsampling,
                             int quality, int flags) {
    tjhandle handle = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // A null output pointer lets the library allocate the buffer. The pitch of 0 means rows
    // without padding, so the pixels must hold width * height samples of the given format; nothing
    // here checks that.
    const int result = tjCompress2(handle, pixels.data(), width, 0, height, format, &out, &size, subsampling, quality,
                                   flags);
    std::vector<uint8_t> bytes;
    if (result == 0) bytes.assign(out, out + size);
    tjFree(out);
    tjDestroy(handle);
    // Thrown only after the buffer and the handle are released, so a failure leaks neither.
    if (bytes.empty()) throw std::runtime_error("test JPEG encoder failed");
    return bytes;
}

}  // namespace

std::vector<uint8_t> png_chunk(const std::string& type, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> chunk;
    put32(chunk, static_cast<uint32_t>(data.size()));
    chunk.insert(chunk.end(), type.begin(), type.end());
    chunk.insert(chunk.end(), data.begin(), data.end());
    // The checksum covers the type and the data but not the length, hence the skip of 4 bytes.
    // With empty data, as in IEND, it still covers the type.
    const uLong crc = crc32(crc32(0, nullptr, 0), chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
    put32(chunk, static_cast<uint32_t>(crc));
    return chunk;
}

std::vector<uint8_t> png_ihdr(const PngHeader& header) {
    std::vector<uint8_t> data;
    put32(data, header.width);
    put32(data, header.height);
    data.push_back(header.bit_depth);
    data.push_back(header.color_type);
    data.push_back(0);  // deflate
    data.push_back(0);  // adaptive filtering
    data.push_back(header.interlace);
    return png_chunk("IHDR", data);
}

std::vector<uint8_t> png_idat_data(const Rows& rows) {
    std::vector<uint8_t> raw;
    for (const auto& row : rows) {
        // PNG expects a filter type ahead of each row; 0 means that the bytes are stored
        // unchanged.
        raw.push_back(0);
        raw.insert(raw.end(), row.begin(), row.end());
    }
    // The size goes in as the buffer's capacity, the worst case for this input, and comes back as
    // the real length, to which the vector is then cut.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(size);
    compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9);
    packed.resize(size);
    return packed;
}

std::vector<uint8_t> make_png(const PngHeader& header, const Rows& rows,
                              const std::vector<std::vector<uint8_t>>& extra_chunks) {
    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const std::vector<uint8_t> ihdr = png_ihdr(header);
    file.insert(file.end(), ihdr.begin(), ihdr.end());
    // Palette and transparency chunks must stand before the image data, so the extras are written
    // here in the order given.
    for (const auto& chunk : extra_chunks) file.insert(file.end(), chunk.begin(), chunk.end());
    const std::vector<uint8_t> idat = png_chunk("IDAT", png_idat_data(rows));
    file.insert(file.end(), idat.begin(), idat.end());
    const std::vector<uint8_t> iend = png_chunk("IEND", {});
    file.insert(file.end(), iend.begin(), iend.end());
    return file;
}

std::vector<uint8_t> make_jpeg(int width, int height, const std::vector<uint8_t>& rgb, int quality, bool progressive) {
    return jpeg_of(width, height, rgb, TJPF_RGB, TJSAMP_444, quality, progressive ? TJFLAG_PROGRESSIVE : 0);
}

std::vector<uint8_t> make_gray_jpeg(int width, int height, const std::vector<uint8_t>& gray) {
    return jpeg_of(width, height, gray, TJPF_GRAY, TJSAMP_GRAY, 95, 0);
}

}  // namespace image_fixtures
