// Image files made at test time: PNG files chunk by chunk (so tests can write
// any colour type, lie in a header or break a checksum), and JPEG files
// through libjpeg-turbo's encoder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace image_fixtures {

struct PngHeader {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t bit_depth = 8;
    uint8_t color_type = 2;  // 0 gray, 2 RGB, 3 palette, 4 gray+alpha, 6 RGBA
    uint8_t interlace = 0;
};

// Rows as the PNG wants them, top row first, without the filter byte.
using Rows = std::vector<std::vector<uint8_t>>;

// One chunk: length, type, data, CRC.
std::vector<uint8_t> png_chunk(const std::string& type, const std::vector<uint8_t>& data);
std::vector<uint8_t> png_ihdr(const PngHeader& header);
// Filter byte 0 before every row, zlib-compressed.
std::vector<uint8_t> png_idat_data(const Rows& rows);
// Signature + IHDR + extra chunks + IDAT + IEND.
std::vector<uint8_t> make_png(const PngHeader& header, const Rows& rows,
                              const std::vector<std::vector<uint8_t>>& extra_chunks = {});

// A JPEG of the given RGB pixels (top row first), 4:4:4 at the given quality.
std::vector<uint8_t> make_jpeg(int width, int height, const std::vector<uint8_t>& rgb, int quality = 95,
                               bool progressive = false);
std::vector<uint8_t> make_gray_jpeg(int width, int height, const std::vector<uint8_t>& gray);

}  // namespace image_fixtures
