/*
 * Tells JPEG from PNG by the leading bytes and sends the data to the decoder for that kind, or
 * reads just the dimensions without decoding pixels. Each decoding or header-reading entry point
 * passes through sniff_image first, so the code behind it can rely on a matching signature. The
 * file variants load the whole compressed file under one size cap, then hand over to the in-memory
 * variants and add the path to a decode error's reason. Results leave as a Texture, in a vector
 * the caller keeps, or as bands given to a RowSink. Nothing is kept between calls.
 */
#include "platform/image/image_codec.h"

#include <algorithm>
#include <cstring>

#include "platform/files/file_system.h"

namespace platform {
namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// The largest compressed image worth reading from disk: a cap-sized PNG that
// barely compresses.
constexpr uint64_t kMaxImageFileBytes = uint64_t{512} * 1024 * 1024;

// Each byte is widened before its shift: as a promoted int, a first byte of 0x80 or more would be
// shifted into the sign bit. The bytes 00 00 04 00 give 1024.
uint32_t big_endian32(const uint8_t* bytes) {
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
}

// Walks the JPEG markers up to the first start-of-frame, never past the end.
base::Result<ImageInfo> jpeg_info(const uint8_t* data, size_t size) {
    // Starts behind the two-byte start-of-image marker, which has no length field and which
    // sniff_image has already matched.
    size_t at = 2;
    while (at + 4 <= size) {
        if (data[at] != 0xff) return base::make_error(base::ErrorKind::Malformed, "JPEG: marker expected");
        const uint8_t marker = data[at + 1];
        // Steps one byte only, so the last 0xff of a run still serves as the prefix of the real
        // marker.
        if (marker == 0xff) {  // fill byte
            ++at;
            continue;
        }
        // The length counts its own two bytes but not the marker, hence the check for at least 2
        // and the step of 2 + length. A segment at 2 with length 16 puts the next marker at 20.
        const size_t length = (size_t{data[at + 2]} << 8) | data[at + 3];
        if (length < 2) return base::make_error(base::ErrorKind::Malformed, "JPEG: bad segment length");
        // 0xc4, 0xc8 and 0xcc lie in the start-of-frame range but are not frames: Huffman tables,
        // a reserved code and arithmetic-coding conditioning.
        const bool start_of_frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 &&
                                    marker != 0xcc;
        if (start_of_frame) {
            // Eight bytes cover the length, precision, height, width and component count, so the
            // reads up to at + 8 stay inside the data.
            if (length < 8 || at + 2 + length > size)
                return base::make_error(base::ErrorKind::Malformed, "JPEG: frame header cut short");
            ImageInfo info;
            info.kind = ImageKind::Jpeg;
            info.height = static_cast<int>((uint32_t{data[at + 5]} << 8) | data[at + 6]);
            info.width = static_cast<int>((uint32_t{data[at + 7]} << 8) | data[at + 8]);
            return info;
        }
        at += 2 + length;
    }
    return base::make_error(base::ErrorKind::Malformed, "JPEG: no frame header");
}

base::Result<ImageInfo> png_info(const uint8_t* data, size_t size) {
    // Signature, then IHDR: length, "IHDR", width, height, depth, colour type.
    if (size < 8 + 8 + 13 || std::memcmp(data + 12, "IHDR", 4) != 0)
        return base::make_error(base::ErrorKind::Malformed, "PNG: no header chunk");
    ImageInfo info;
    info.kind = ImageKind::Png;
    const uint32_t width = big_endian32(data + 16);
    const uint32_t height = big_endian32(data + 20);
    // Larger values would not fit the int fields of ImageInfo.
    if (width > 0x7fffffff || height > 0x7fffffff)
        return base::make_error(base::ErrorKind::Malformed, "PNG: size out of range");
    info.width = static_cast<int>(width);
    info.height = static_cast<int>(height);
    const uint8_t color_type = data[25];
    // Bit 4 is set in colour types 4 (grey with alpha) and 6 (RGBA).
    info.has_alpha = (color_type & 4) != 0;
    // A transparency chunk before the image data also gives alpha.
    size_t at = 8;
    while (at + 8 <= size) {
        // The walk begins at IHDR itself: 13 data bytes plus 12 for length, type and checksum lead
        // from 8 to 33. A chunk running past the end merely stops the search, since the dimensions
        // are already known.
        const uint32_t length = big_endian32(data + at);
        if (std::memcmp(data + at + 4, "tRNS", 4) == 0) info.has_alpha = true;
        if (std::memcmp(data + at + 4, "IDAT", 4) == 0) break;
        if (length > size - at - 8) break;
        at += 12 + size_t{length};
    }
    return info;
}

}  // namespace

base::Result<ImageKind> sniff_image(const uint8_t* data, size_t size) {
    // The null test comes first because an empty vector may pass a null pointer here.
    if (data != nullptr && size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff) return ImageKind::Jpeg;
    if (data != nullptr && size >= sizeof kPngSignature && std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0)
        return ImageKind::Png;
    return base::make_error(base::ErrorKind::Malformed, "not a JPEG or PNG image");
}

// No pixel limit applies here, so an image whose size is reported can still be refused by a
// decode.
base::Result<ImageInfo> read_image_info(const uint8_t* data, size_t size) {
    base::Result<ImageKind> kind = sniff_image(data, size);
    if (!kind.ok()) return kind.error();
    return *kind == ImageKind::Jpeg ? jpeg_info(data, size) : png_info(data, size);
}

base::Result<ImageInfo> read_image_info(const std::vector<uint8_t>& bytes) {
    return read_image_info(bytes.data(), bytes.size());
}

base::Result<Texture> decode_image(const uint8_t* data, size_t size, const DecodeOptions& options) {
    base::Result<ImageKind> kind = sniff_image(data, size);
    if (!kind.ok()) return kind.error();
    return *kind == ImageKind::Jpeg ? decode_jpeg(data, size, options) : decode_png(data, size, options);
}

base::Result<Texture> decode_image(const std::vector<uint8_t>& bytes, const DecodeOptions& options) {
    return decode_image(bytes.data(), bytes.size(), options);
}

base::Result<Texture> decode_image_file(const std::string& path, const DecodeOptions& options) {
    base::Result<std::vector<uint8_t>> bytes = read_bytes(path, kMaxImageFileBytes);
    if (!bytes.ok()) return bytes.error();
    base::Result<Texture> texture = decode_image(*bytes, options);
    if (!texture.ok()) return base::make_error(texture.error().kind, texture.error().reason + " (" + path + ")");
    return texture;
}

base::Result<DecodedSize> decode_image_into(const uint8_t* data, size_t size, std::vector<uint8_t>& pixels,
                                            const DecodeOptions& options) {
    base::Result<ImageKind> kind = sniff_image(data, size);
    if (!kind.ok()) {
        pixels.clear();
        return kind.error();
    }
    if (*kind == ImageKind::Jpeg) return decode_jpeg_into(data, size, pixels, options);
    // PNGs are small beside panoramas: decoded as usual, then copied over.
    base::Result<Texture> texture = decode_png(data, size, options);
    // Cleared before the result is checked, so a failed decode leaves no earlier picture behind.
    // The capacity survives for the assign below.
    pixels.clear();
    if (!texture.ok()) return texture.error();
    pixels.assign(texture->data(), texture->data() + texture->size_bytes());
    return DecodedSize{texture->width(), texture->height(), texture->format()};
}

base::Result<DecodedSize> decode_image_file_into(const std::string& path, std::vector<uint8_t>& pixels,
                                                 const DecodeOptions& options) {
    base::Result<std::vector<uint8_t>> bytes = read_bytes(path, kMaxImageFileBytes);
    if (!bytes.ok()) {
        pixels.clear();
        return bytes.error();
    }
    base::Result<DecodedSize> decoded = decode_image_into(bytes->data(), bytes->size(), pixels, options);
    // The pixels are already empty here; only the reason needs the path.
    if (!decoded.ok()) return base::make_error(decoded.error().kind, decoded.error().reason + " (" + path + ")");
    return decoded;
}

base::Result<std::vector<uint8_t>> read_image_file(const std::string& path) {
    return read_bytes(path, kMaxImageFileBytes);
}

base::Status decode_image_file_rows(const std::string& path, RowSink& sink, const DecodeOptions& options) {
    base::Result<std::vector<uint8_t>> bytes = read_image_file(path);
    if (!bytes.ok()) return bytes.error();
    base::Status decoded = decode_image_rows(bytes->data(), bytes->size(), sink, options);
    if (!decoded.ok()) return base::make_error(decoded.error().kind, decoded.error().reason + " (" + path + ")");
    return decoded;
}

// A PNG fails before the sink is started, but a JPEG can fail after some bands were delivered. The
// sink must therefore wait for the returned status before treating the picture as complete.
base::Status decode_image_rows(const uint8_t* data, size_t size, RowSink& sink, const DecodeOptions& options) {
    base::Result<ImageKind> kind = sniff_image(data, size);
    if (!kind.ok()) return kind.error();
    base::Status decoded;
    if (*kind == ImageKind::Jpeg) {
        decoded = decode_jpeg_rows(data, size, sink, options);
    } else {
        // PNGs are small beside panoramas: decoded whole, then handed over in bands.
        base::Result<Texture> texture = decode_png(data, size, options);
        // The sink is started only with a decoded texture. The 0 used otherwise is never taken for
        // a stop, because the texture's error is tested first.
        const int band_rows = texture.ok() ? sink.start(texture->width(), texture->height()) : 0;
        if (!texture.ok()) {
            decoded = texture.error();
        } else if (band_rows < 1) {
            decoded = base::make_error(base::ErrorKind::Cancelled, "PNG: decode stopped");
        } else {
            const int height = texture->height();
            // With height 10 and bands of 4, first is 0, 4, 8 and the last band has 2 rows. The
            // earlier test for at least 1 row keeps this loop advancing.
            for (int first = 0; first < height && decoded.ok(); first += band_rows) {
                const int rows = std::min(band_rows, height - first);
                uint8_t* band = sink.band(rows);
                if (band == nullptr) {
                    decoded = base::make_error(base::ErrorKind::Cancelled, "PNG: decode stopped");
                    break;
                }
                // The file's rows [first, first + rows) are the texture's rows from height - first - rows up.
                const size_t width = static_cast<size_t>(texture->width());
                const bool rgb = texture->format() == PixelFormat::Rgb8;
                for (int r = 0; r < rows; ++r) {
                    // Both sides are bottom-up, so rows keep their order within a band. With
                    // height 10, the band at 0 takes texture rows 6 to 9 and the one at 8 takes
                    // rows 0 and 1.
                    const uint8_t* in = texture->row(height - first - rows + r);
                    uint8_t* out = band + static_cast<size_t>(r) * width * 4;
                    if (!rgb) {
                        std::memcpy(out, in, width * 4);
                        continue;
                    }
                    for (size_t x = 0; x < width; ++x, in += 3, out += 4) {
                        out[0] = in[0];
                        out[1] = in[1];
                        out[2] = in[2];
                        out[3] = 255;
                    }
                }
                // Comes after the last row is written, as the sink may let another thread use the
                // band from here on.
                sink.band_done(first, rows);
            }
        }
    }
    return decoded;
}

}  // namespace platform
