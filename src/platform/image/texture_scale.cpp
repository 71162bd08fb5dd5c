// The threaded resize. Bilinear blends the four source pixels around
// (x * ratio_x, y * ratio_y) with ratios (w - 1) / newWidth and
// (h - 1) / newHeight, so the last source row and column are reached but never
// passed; a one-pixel-wide or -high source repeats its edge instead of reading
// past it. Point takes the pixel at (int(x * w / newWidth), int(y * h / newHeight)).
#include "platform/image/texture_scale.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {
namespace {

// A function-local static is built on first use, thread-safely, and is the one lock shared by all
// resizes.
std::mutex& scale_mutex() {
    static std::mutex mutex;
    return mutex;
}

// Read-only while the workers run. The pointers refer to the caller's texture and to a local of
// ThreadedScale, so no worker may outlive that call. The ratios are source pixels per result
// pixel.
struct ScaleJob {
    const Texture* source = nullptr;
    Texture* result = nullptr;
    float ratio_x = 0.0f;
    float ratio_y = 0.0f;
    bool bilinear = true;
};

// Fills result rows first_row up to but not including end_row. Threads given separate ranges write
// separate bytes and only read the source, so no locking is needed here. One channel count serves
// both textures because the result is created in the source's format.
void scale_rows(const ScaleJob& job, int first_row, int end_row) {
    const Texture& src = *job.source;
    Texture& dst = *job.result;
    const int channels = src.channels();
    const int w = src.width();
    const int h = src.height();
    for (int y = first_row; y < end_row; ++y) {
        uint8_t* out = dst.row(y);
        for (int x = 0; x < dst.width(); ++x) {
            uint8_t* pixel = out + static_cast<size_t>(x) * static_cast<size_t>(channels);
            if (job.bilinear) {
                const float fy = static_cast<float>(y) * job.ratio_y;
                const float fx = static_cast<float>(x) * job.ratio_x;
                // The min guards against float rounding carrying the position past the last row;
                // the same holds for x0.
                const int y0 = std::min(static_cast<int>(std::floor(fy)), h - 1);
                const int x0 = std::min(static_cast<int>(std::floor(fx)), w - 1);
                const int y1 = std::min(y0 + 1, h - 1);
                const int x1 = std::min(x0 + 1, w - 1);
                // The fraction is the weight of the right-hand pixel. Going from width 4 to 8,
                // ratio_x is 3 / 8 = 0.375, so x = 7 gives fx = 2.625: columns 2 and 3 with tx =
                // 0.625.
                const float tx = fx - std::floor(fx);
                const float ty = fy - std::floor(fy);
                const uint8_t* r0 = src.row(y0);
                const uint8_t* r1 = src.row(y1);
                for (int c = 0; c < channels; ++c) {
                    auto at = [&](const uint8_t* row, int column) {
                        return static_cast<float>(row[static_cast<size_t>(column) * channels + c]);
                    };
                    const float top = at(r0, x0) + (at(r0, x1) - at(r0, x0)) * tx;
                    const float bottom = at(r1, x0) + (at(r1, x1) - at(r1, x0)) * tx;
                    const float value = top + (bottom - top) * ty;
                    // The cast drops the fraction: 100 and 200 blended at 0.625 give 162.5, stored
                    // as 162. The clamp comes first because converting an out-of-range float to
                    // uint8_t is undefined.
                    pixel[c] = static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f));
                }
            } else {
                // Truncation picks the pixel: from width 4 to 2 the ratio is 2, so x = 0 and 1
                // take columns 0 and 2.
                const int sy = std::min(static_cast<int>(static_cast<float>(y) * job.ratio_y), h - 1);
                const int sx = std::min(static_cast<int>(static_cast<float>(x) * job.ratio_x), w - 1);
                std::memcpy(pixel, src.row(sy) + static_cast<size_t>(sx) * channels, static_cast<size_t>(channels));
            }
        }
    }
}

}  // namespace

base::Status TextureScale::Bilinear(Texture& tex, int newWidth, int newHeight) {
    return ThreadedScale(tex, newWidth, newHeight, true);
}

base::Status TextureScale::Point(Texture& tex, int newWidth, int newHeight) {
    return ThreadedScale(tex, newWidth, newHeight, false);
}

base::Status TextureScale::ThreadedScale(Texture& tex, int newWidth, int newHeight, bool useBilinear) {
    if (tex.empty()) return base::make_error(base::ErrorKind::InvalidArgument, "resize of an empty texture");
    // Creating the result first leaves tex untouched on failure. It also refuses zero and negative
    // sizes, so the divisions below have a positive divisor.
    auto made = Texture::create(newWidth, newHeight, tex.format());
    if (!made.ok()) return made.error();
    Texture result = std::move(made).value();

    // Held until return, so it covers both the worker threads and the replacement of tex.
    std::lock_guard<std::mutex> one_at_a_time(scale_mutex());
    ScaleJob job;
    job.source = &tex;
    job.result = &result;
    job.bilinear = useBilinear;
    const float w = static_cast<float>(tex.width());
    const float h = static_cast<float>(tex.height());
    if (useBilinear) {
        job.ratio_x = (w - 1.0f) / static_cast<float>(newWidth);
        job.ratio_y = (h - 1.0f) / static_cast<float>(newHeight);
    } else {
        job.ratio_x = w / static_cast<float>(newWidth);
        job.ratio_y = h / static_cast<float>(newHeight);
    }

    // hardware_concurrency() may return 0 when the count is unknown.
    const int processors = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    // No more threads than rows, so that slice is at least 1.
    const int cores = std::min(processors, newHeight);
    const int slice = newHeight / cores;
    std::vector<std::thread> workers;
    // Starts one worker fewer than cores; with a single core none is started and the calling
    // thread does everything.
    for (int k = 0; k + 1 < cores; ++k)
        workers.emplace_back([&job, k, slice] { scale_rows(job, slice * k, slice * (k + 1)); });
    // The last slice also takes the rows left by the division: 10 rows on 4 cores give slices 0-2,
    // 2-4 and 4-6 to workers and 6-10 to this thread.
    scale_rows(job, slice * (cores - 1), newHeight);
    for (std::thread& worker : workers) worker.join();

    // Only after the joins: workers read tex through job.source, and this move frees its old
    // pixels.
    tex = std::move(result);
    return base::Status::success();
}

}  // namespace platform
