// PNG decoding and encoding through libpng. libpng reports errors by longjmp:
// the functions holding a setjmp keep only plain C data, so the jump skips no
// destructor, and whatever they allocated is freed on the way out.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/image/image_codec.h"
#include "platform/image/pixel_memory.h"

namespace platform {
namespace {

// Text, profile and other side chunks: far above what real files carry, low
// enough that a hostile compressed chunk cannot take the memory.
constexpr png_alloc_size_t kMaxChunkBytes = 16 * 1024 * 1024;
constexpr png_uint_32 kMaxCachedChunks = 1000;

struct PngReadJob {
    const uint8_t* data;
    size_t size;
    size_t offset;
    ChannelChoice choice;
    uint64_t max_pixels;
    bool huge_pages;
    uint8_t* pixels;  // malloc'd; owned by the job until handed to a Texture
    png_bytep* rows;  // malloc'd
    int width;
    int height;
    PixelFormat format;
    base::ErrorKind error_kind;
    char reason[256];
    bool ok;
};

struct PngWriteJob {
    uint8_t* buffer;  // realloc'd
    size_t size;
    size_t capacity;
    char reason[256];
    bool ok;
};

// libpng requires that an error handler does not return. This one leaves the message in the job's
// reason and jumps to the setjmp of the running job. It sets no error kind, so that has to be
// right before the error is raised.
extern "C" void png_fail(png_structp png, png_const_charp message) {
    char* reason = static_cast<char*>(png_get_error_ptr(png));
    std::snprintf(reason, 256, "PNG: %s", message);
    png_longjmp(png, 1);
}

// Warnings are dropped and the decode goes on; without a handler libpng would print them to
// stderr.
extern "C" void png_warn(png_structp, png_const_charp) {}

extern "C" void png_read_bytes(png_structp png, png_bytep out, size_t length) {
    auto* job = static_cast<PngReadJob*>(png_get_io_ptr(png));
    // Comparing with what is left avoids an overflow in offset + length. png_error does not
    // return, so the copy runs only when the bytes are there.
    if (length > job->size - job->offset) png_error(png, "the file is cut short");
    std::memcpy(out, job->data + job->offset, length);
    job->offset += length;
}

extern "C" void png_write_bytes(png_structp png, png_bytep data, size_t length) {
    auto* job = static_cast<PngWriteJob*>(png_get_io_ptr(png));
    if (job->capacity - job->size < length) {
        // Doubling keeps the number of reallocations low. With 65000 of 65536 bytes used, a write
        // of 1000 does not fit in the remaining 536, so the capacity becomes 131072.
        size_t capacity = job->capacity == 0 ? 65536 : job->capacity;
        while (capacity - job->size < length) capacity *= 2;
        auto* grown = static_cast<uint8_t*>(std::realloc(job->buffer, capacity));
        // When realloc fails the old block is still valid and still in job->buffer, where the
        // error path frees it.
        if (grown == nullptr) png_error(png, "out of memory for the encoded image");
        job->buffer = grown;
        job->capacity = capacity;
    }
    std::memcpy(job->buffer + job->size, data, length);
    job->size += length;
}

// The output is in memory, so there is nothing to flush; a null here would select libpng's
// default, which takes the io pointer for a FILE.
extern "C" void png_flush_nothing(png_structp) {}

void run_png_read(PngReadJob* job) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, job->reason, png_fail, png_warn);
    if (png == nullptr) {
        std::snprintf(job->reason, sizeof job->reason, "PNG: cannot start the decoder");
        job->error_kind = base::ErrorKind::Internal;
        return;
    }
    png_infop info = png_create_info_struct(png);
    job->error_kind = base::ErrorKind::Malformed;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::free(job->rows);
        std::free(job->pixels);
        job->rows = nullptr;
        job->pixels = nullptr;
        return;
    }
    if (info == nullptr) png_error(png, "cannot start the decoder");
    png_set_read_fn(png, job, png_read_bytes);
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_set_chunk_cache_max(png, kMaxCachedChunks);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (static_cast<uint64_t>(width) * height > job->max_pixels) {
        std::snprintf(job->reason, sizeof job->reason, "PNG: image of %u x %u pixels is above the limit of %llu pixels",
                      static_cast<unsigned>(width), static_cast<unsigned>(height),
                      static_cast<unsigned long long>(job->max_pixels));
        job->error_kind = base::ErrorKind::TooLarge;
        png_destroy_read_struct(&png, &info, nullptr);
        return;
    }
    const int color_type = png_get_color_type(png, info);
    const int bit_depth = png_get_bit_depth(png, info);
    const bool has_transparency_chunk = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    const bool has_alpha = (color_type & PNG_COLOR_MASK_ALPHA) != 0 || has_transparency_chunk;
    job->format = job->choice == ChannelChoice::Rgb    ? PixelFormat::Rgb8
                  : job->choice == ChannelChoice::Rgba ? PixelFormat::Rgba8
                  : has_alpha                          ? PixelFormat::Rgba8
                                                       : PixelFormat::Rgb8;
    if (bit_depth == 16) png_set_scale_16(png);
    if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (color_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (job->format == PixelFormat::Rgba8) {
        if (has_transparency_chunk) png_set_tRNS_to_alpha(png);
        if (!has_alpha) png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    } else if (has_alpha) {
        // Also for a tRNS chunk: expanding a palette turns it into an alpha
        // channel, which has to go again for RGB.
        png_set_strip_alpha(png);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const size_t row_bytes = static_cast<size_t>(width) * static_cast<size_t>(channels_of(job->format));
    if (png_get_rowbytes(png, info) != row_bytes) png_error(png, "unexpected row layout after conversion");
    job->pixels = static_cast<uint8_t*>(std::malloc(row_bytes * height));
    prepare_pixel_memory(job->pixels, row_bytes * height, job->huge_pages);
    job->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (job->pixels == nullptr || job->rows == nullptr) {
        job->error_kind = base::ErrorKind::TooLarge;
        png_error(png, "out of memory for the pixels");
    }
    // The file's top row goes to the texture's last row.
    for (png_uint_32 y = 0; y < height; ++y) job->rows[y] = job->pixels + static_cast<size_t>(height - 1 - y) * row_bytes;
    png_read_image(png, job->rows);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(job->rows);
    job->rows = nullptr;
    job->width = static_cast<int>(width);
    job->height = static_cast<int>(height);
    job->ok = true;
}

void run_png_write(PngWriteJob* job, const Texture* texture) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, job->reason, png_fail, png_warn);
    if (png == nullptr) {
        std::snprintf(job->reason, sizeof job->reason, "PNG: cannot start the encoder");
        return;
    }
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::free(job->buffer);
        job->buffer = nullptr;
        return;
    }
    if (info == nullptr) png_error(png, "cannot start the encoder");
    png_set_write_fn(png, job, png_write_bytes, png_flush_nothing);
    const int height = texture->height();
    png_set_IHDR(png, info, static_cast<png_uint_32>(texture->width()), static_cast<png_uint_32>(height), 8,
                 texture->format() == PixelFormat::Rgba8 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // A Texture keeps its bottom row first: with a height of 3, rows 2, 1, 0 are written.
    for (int y = height - 1; y >= 0; --y) png_write_row(png, texture->row(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    job->ok = true;
}

}  // namespace

base::Result<Texture> decode_png(const uint8_t* data, size_t size, const DecodeOptions& options) {
    if (data == nullptr || size == 0) return base::make_error(base::ErrorKind::Malformed, "PNG: no data");
    PngReadJob job{};
    job.data = data;
    job.size = size;
    job.choice = options.channels;
    job.max_pixels = options.max_pixels;
    job.huge_pages = options.huge_pages;
    run_png_read(&job);
    if (!job.ok) return base::make_error(job.error_kind, job.reason);
    return Texture::adopt(Texture::Pixels(job.pixels), job.width, job.height, job.format);
}

base::Result<std::vector<uint8_t>> encode_png(const Texture& texture) {
    if (texture.empty()) return base::make_error(base::ErrorKind::InvalidArgument, "PNG: an empty image");
    PngWriteJob job{};
    run_png_write(&job, &texture);
    if (!job.ok) return base::make_error(base::ErrorKind::Internal, job.reason);
    // Copies the bytes written, not the capacity, which is at least 65536 even for a tiny image.
    std::vector<uint8_t> bytes(job.buffer, job.buffer + job.size);
    std::free(job.buffer);
    return bytes;
}

}  // namespace platform
