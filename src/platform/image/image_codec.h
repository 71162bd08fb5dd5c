// Decoding JPEG and PNG images into Textures and encoding Textures as PNG. The
// input is outside data: every failure (truncated, corrupt, lying headers,
// sizes above the cap) is an error, never a crash, and the size is checked
// before the pixels are allocated. GIF decoding is not here (the story code
// has its own decoder).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/image/texture.h"

namespace platform {

enum class ImageKind { Jpeg, Png };

enum class ChannelChoice {
    Auto,  // RGBA when the image carries transparency, else RGB
    Rgb,   // transparency is dropped (alpha is ignored, not blended)
    Rgba,  // opaque images get alpha 255
};

struct DecodeOptions {
    ChannelChoice channels = ChannelChoice::Auto;
    uint64_t max_pixels = kDefaultMaxPixels;  // width x height above this is TooLarge
    // False: large pixel storage is faulted in ahead on small pages. True,
    // for a decode nobody waits for (made ahead of its use): it asks for
    // transparent huge pages, which make the upload and the free after it
    // cheaper but can stall the decode while the kernel compacts memory.
    bool huge_pages = false;
};

struct ImageInfo {
    ImageKind kind = ImageKind::Png;
    int width = 0;
    int height = 0;
    bool has_alpha = false;  // PNG with an alpha channel or a transparency chunk
};

// The kind by its signature; anything else is Malformed.
base::Result<ImageKind> sniff_image(const uint8_t* data, size_t size);

// Reads only the header.
base::Result<ImageInfo> read_image_info(const uint8_t* data, size_t size);
base::Result<ImageInfo> read_image_info(const std::vector<uint8_t>& bytes);

base::Result<Texture> decode_image(const uint8_t* data, size_t size, const DecodeOptions& options = {});
base::Result<Texture> decode_image(const std::vector<uint8_t>& bytes, const DecodeOptions& options = {});
base::Result<Texture> decode_image_file(const std::string& path, const DecodeOptions& options = {});

base::Result<Texture> decode_jpeg(const uint8_t* data, size_t size, const DecodeOptions& options = {});

// Decoding into storage the caller keeps, rows bottom row first as in a
// Texture: `pixels` is resized to the image (kept as it is when it already
// has that size, so one panorama after another reuses it, and fresh large
// storage asks for huge pages), JPEGs decode straight into it. On failure
// it is left empty, its capacity kept.
struct DecodedSize {
    int width = 0;
    int height = 0;
    PixelFormat format = PixelFormat::Rgb8;
};
base::Result<DecodedSize> decode_jpeg_into(const uint8_t* data, size_t size, std::vector<uint8_t>& pixels,
                                           const DecodeOptions& options = {});
base::Result<DecodedSize> decode_image_into(const uint8_t* data, size_t size, std::vector<uint8_t>& pixels,
                                            const DecodeOptions& options = {});
base::Result<DecodedSize> decode_image_file_into(const std::string& path, std::vector<uint8_t>& pixels,
                                                 const DecodeOptions& options = {});
base::Result<Texture> decode_png(const uint8_t* data, size_t size, const DecodeOptions& options = {});

// An 8-bit RGB or RGBA PNG, top row first as the format wants.
base::Result<std::vector<uint8_t>> encode_png(const Texture& texture);

}  // namespace platform
