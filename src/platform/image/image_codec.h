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

// Takes a decode's rows a band at a time on the decoding thread, so that
// another thread can use them while the rest decodes and the whole image is
// never in memory at once. Rows are RGBA (alpha 255 where the image has
// none), width x 4 bytes each; in a band the lowest of its rows in the
// picture comes first, so that a band is bottom-up like a Texture's rows.
class RowSink {
public:
    // The image's size, once its header was read and its size accepted;
    // gives the rows a band (at least 1), or 0 to stop the decode.
    virtual int start(int width, int height) noexcept = 0;
    // Room for `rows` rows; null stops the decode.
    virtual uint8_t* band(int rows) noexcept = 0;
    // The room given last holds the file's rows [first, first + rows) (0 is
    // the top row), final.
    virtual void band_done(int first, int rows) noexcept = 0;

protected:
    ~RowSink() = default;
};

// Decodes into `sink` in bands of the rows it asks for (the last may be
// shorter), the file's top band first, with the limits and errors of
// decode_image (rows are RGBA whatever options.channels says; with Rgb a
// PNG's alpha is dropped to 255). Ok only when
// every row was given; a stop asked by the sink is Cancelled.
base::Status decode_jpeg_rows(const uint8_t* data, size_t size, RowSink& sink, const DecodeOptions& options = {});
// A JPEG or PNG in memory, decoded into `sink` as above.
base::Status decode_image_rows(const uint8_t* data, size_t size, RowSink& sink, const DecodeOptions& options = {});
// Reads the file and decodes it into `sink` as above.
base::Status decode_image_file_rows(const std::string& path, RowSink& sink, const DecodeOptions& options = {});
// An image file's bytes, refused above the size an image file may have.
base::Result<std::vector<uint8_t>> read_image_file(const std::string& path);

// An 8-bit RGB or RGBA PNG, top row first as the format wants.
base::Result<std::vector<uint8_t>> encode_png(const Texture& texture);

}  // namespace platform
