// JPEG decoding through libjpeg-turbo's libjpeg interface. libjpeg reports
// errors by longjmp: everything between the setjmp and the library calls is
// plain C data, so the jump skips no destructor, and the pixels are freed on
// the way out.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include <new>
#include <vector>

#include "platform/image/image_codec.h"
#include "platform/image/pixel_memory.h"

namespace platform {
namespace {

// Progressive files can ask for any number of scans, each a full pass over
// the coefficients; real encoders use about a dozen.
constexpr int kMaxProgressiveScans = 500;
// libjpeg's own working memory (progressive coefficient buffers), beside the
// pixels: enough for the largest image the pixel cap lets through.
constexpr long kMaxLibjpegMemory = 1L << 30;

struct JpegErrorManager {
    jpeg_error_mgr base;        // first: libjpeg sees only this part
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// The job is plain data so that a longjmp through it is harmless.
struct JpegJob {
    const uint8_t* data;
    size_t size;
    ChannelChoice choice;
    uint64_t max_pixels;
    bool huge_pages;
    // Where the pixels go: provide() returns room for `bytes` (or null when
    // there is none); free_pixels() gives it back when the decode fails.
    uint8_t* (*provide)(void* target, size_t bytes, bool huge_pages);
    void (*free_pixels)(void* target, uint8_t* pixels);
    void* target;
    // Set: the rows go to it a band at a time as RGBA, `provide` is not used.
    RowSink* sink;
    int band_rows;
    uint8_t* pixels;
    int width;
    int height;
    PixelFormat format;
    base::ErrorKind error_kind;
    char reason[JMSG_LENGTH_MAX + 64];
    bool ok;
};

extern "C" void jpeg_fail(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrorManager*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings mean lost or invented pixels (a cut-off file is "finished" in
// grey): they fail the decode, except two that change no pixel: stray bytes
// between markers, which many encoders leave, and a JFIF header version
// other than 1.x, which some encoders write.
extern "C" void jpeg_message(j_common_ptr info, int level) {
    if (level >= 0) return;  // trace messages
    if (info->err->msg_code == JWRN_EXTRANEOUS_DATA || info->err->msg_code == JWRN_JFIF_MAJOR) return;
    jpeg_fail(info);
}

extern "C" void jpeg_progress(j_common_ptr info) {
    if (!info->is_decompressor) return;
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > kMaxProgressiveScans) {
        auto* errors = reinterpret_cast<JpegErrorManager*>(info->err);
        std::snprintf(errors->message, sizeof errors->message, "more than %d progressive scans",
                      kMaxProgressiveScans);
        std::longjmp(errors->jump, 1);
    }
}

void set_reason(JpegJob* job, base::ErrorKind kind, const char* text) {
    job->error_kind = kind;
    std::snprintf(job->reason, sizeof job->reason, "JPEG: %s", text);
}

void run_jpeg(JpegJob* job) {
    jpeg_decompress_struct info;
    JpegErrorManager errors;
    JSAMPROW rows[16];
    std::memset(&info, 0, sizeof info);
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = jpeg_fail;
    errors.base.emit_message = jpeg_message;
    errors.message[0] = '\0';
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        if (job->pixels) job->free_pixels(job->target, job->pixels);
        job->pixels = nullptr;
        set_reason(job, base::ErrorKind::Malformed, errors.message);
        return;
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = kMaxLibjpegMemory;
    errors.progress.progress_monitor = jpeg_progress;
    info.progress = &errors.progress;
    jpeg_mem_src(&info, job->data, static_cast<unsigned long>(job->size));
    jpeg_read_header(&info, TRUE);

    const uint64_t width = info.image_width;
    const uint64_t height = info.image_height;
    if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide ||
        width * height > job->max_pixels) {
        char text[160];
        std::snprintf(text, sizeof text, "image of %llu x %llu pixels is above the limit of %llu pixels",
                      static_cast<unsigned long long>(width), static_cast<unsigned long long>(height),
                      static_cast<unsigned long long>(job->max_pixels));
        jpeg_destroy_decompress(&info);
        set_reason(job, base::ErrorKind::TooLarge, text);
        return;
    }
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
        jpeg_destroy_decompress(&info);
        set_reason(job, base::ErrorKind::Unsupported, "CMYK images are not supported");
        return;
    }
    job->format = job->sink || job->choice == ChannelChoice::Rgba ? PixelFormat::Rgba8 : PixelFormat::Rgb8;
    info.out_color_space = job->format == PixelFormat::Rgba8 ? JCS_EXT_RGBA : JCS_EXT_RGB;
    jpeg_start_decompress(&info);

    const size_t row_bytes = static_cast<size_t>(info.output_width) * static_cast<size_t>(info.output_components);
    job->width = static_cast<int>(info.output_width);
    job->height = static_cast<int>(info.output_height);
    const int rows_per_call = info.rec_outbuf_height < 16 ? info.rec_outbuf_height : 16;
    if (job->sink) {
        job->band_rows = job->sink->start(job->width, job->height);
        if (job->band_rows < 1) {
            jpeg_destroy_decompress(&info);
            set_reason(job, base::ErrorKind::Cancelled, "decode stopped");
            return;
        }
        while (info.output_scanline < info.output_height) {
            const int first = static_cast<int>(info.output_scanline);
            const int band_rows = job->height - first < job->band_rows ? job->height - first : job->band_rows;
            uint8_t* band = job->sink->band(band_rows);
            if (band == nullptr) {
                jpeg_destroy_decompress(&info);
                set_reason(job, base::ErrorKind::Cancelled, "decode stopped");
                return;
            }
            // The band's top row (the file's first of it) goes to its last row.
            while (static_cast<int>(info.output_scanline) < first + band_rows) {
                const int done = static_cast<int>(info.output_scanline) - first;
                int count = 0;
                for (; count < rows_per_call && done + count < band_rows; ++count)
                    rows[count] = band + static_cast<size_t>(band_rows - 1 - done - count) * row_bytes;
                jpeg_read_scanlines(&info, rows, static_cast<JDIMENSION>(count));
            }
            job->sink->band_done(first, band_rows);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        job->ok = true;
        return;
    }
    job->pixels = job->provide(job->target, row_bytes * info.output_height, job->huge_pages);
    if (job->pixels == nullptr) {
        jpeg_destroy_decompress(&info);
        set_reason(job, base::ErrorKind::TooLarge, "out of memory for the pixels");
        return;
    }
    while (info.output_scanline < info.output_height) {
        // The file's top row goes to the texture's last row.
        int count = 0;
        for (; count < rows_per_call && info.output_scanline + count < info.output_height; ++count)
            rows[count] = job->pixels + (info.output_height - 1 - info.output_scanline - count) * row_bytes;
        jpeg_read_scanlines(&info, rows, static_cast<JDIMENSION>(count));
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    job->ok = true;
}


uint8_t* provide_fresh(void* /*target*/, size_t bytes, bool huge_pages) {
    auto* pixels = static_cast<uint8_t*>(std::malloc(bytes));
    if (pixels) prepare_pixel_memory(pixels, bytes, huge_pages);
    return pixels;
}
void free_fresh(void* /*target*/, uint8_t* pixels) { std::free(pixels); }

// No exception may leave it: libjpeg's state would not be freed.
uint8_t* provide_reused(void* target, size_t bytes, bool huge_pages) noexcept try {
    auto& pixels = *static_cast<std::vector<uint8_t>*>(target);
    if (pixels.size() != bytes) {
        // Fresh storage: reserved first and prepared before the resize's
        // first write would fault it in page by page.
        if (pixels.capacity() < bytes) {
            std::vector<uint8_t>().swap(pixels);
            pixels.reserve(bytes);
            prepare_pixel_memory(pixels.data(), bytes, huge_pages);
        }
        pixels.resize(bytes);
    }
    return pixels.data();
} catch (const std::bad_alloc&) {
    return nullptr;
}
void free_reused(void* target, uint8_t* /*pixels*/) { static_cast<std::vector<uint8_t>*>(target)->clear(); }

JpegJob make_job(const uint8_t* data, size_t size, const DecodeOptions& options) {
    JpegJob job{};
    job.data = data;
    job.size = size;
    job.choice = options.channels;
    job.max_pixels = options.max_pixels;
    job.huge_pages = options.huge_pages;
    return job;
}

}  // namespace

base::Result<Texture> decode_jpeg(const uint8_t* data, size_t size, const DecodeOptions& options) {
    if (data == nullptr || size == 0) return base::make_error(base::ErrorKind::Malformed, "JPEG: no data");
    JpegJob job = make_job(data, size, options);
    job.provide = provide_fresh;
    job.free_pixels = free_fresh;
    run_jpeg(&job);
    if (!job.ok) return base::make_error(job.error_kind, job.reason);
    return Texture::adopt(Texture::Pixels(job.pixels), job.width, job.height, job.format);
}

base::Result<DecodedSize> decode_jpeg_into(const uint8_t* data, size_t size, std::vector<uint8_t>& pixels,
                                           const DecodeOptions& options) {
    if (data == nullptr || size == 0) return base::make_error(base::ErrorKind::Malformed, "JPEG: no data");
    JpegJob job = make_job(data, size, options);
    job.provide = provide_reused;
    job.free_pixels = free_reused;
    job.target = &pixels;
    run_jpeg(&job);
    if (!job.ok) {
        pixels.clear();
        return base::make_error(job.error_kind, job.reason);
    }
    return DecodedSize{job.width, job.height, job.format};
}

base::Status decode_jpeg_rows(const uint8_t* data, size_t size, RowSink& sink, const DecodeOptions& options) {
    if (data == nullptr || size == 0) return base::make_error(base::ErrorKind::Malformed, "JPEG: no data");
    JpegJob job = make_job(data, size, options);
    job.sink = &sink;
    run_jpeg(&job);
    if (!job.ok) return base::make_error(job.error_kind, job.reason);
    return {};
}

}  // namespace platform
