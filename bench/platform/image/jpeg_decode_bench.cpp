// Decoding an 8192 x 4096 JPEG panorama to RGB, against libjpeg-turbo's own
// decompression (tjDecompress2) of the same bytes, the sides alternating in
// rounds (side_by_side.h).
//
// Ratios measured (medians of per-round ratios): "ratio", decode_jpeg_into
// into a reused buffer over tjDecompress2 into a reused buffer (a viewer
// decodes one panorama after another). Goal: ratio <= 1.1. Also
// "fresh_ratio": decode_image into a new Texture over tjDecompress2 into a
// new malloc block, each round (page faults on both sides).
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "platform/image/image_codec.h"
#include "side_by_side.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 8192;
constexpr int kHeight = 4096;

// A panorama-like picture: smooth colour bands with grain, so the entropy
// decoder has real work, encoded like a camera would (quality 90, 4:2:0).
const std::vector<uint8_t>& panorama_jpeg() {
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> rgb(static_cast<size_t>(kWidth) * kHeight * 3);
        std::mt19937 random(360);
        std::uniform_int_distribution<int> grain(-12, 12);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint8_t* p = &rgb[(static_cast<size_t>(y) * kWidth + x) * 3];
                const double u = x / static_cast<double>(kWidth), v = y / static_cast<double>(kHeight);
                const int base[3] = {static_cast<int>(128 + 100 * std::sin(12 * u + 3 * v)),
                                     static_cast<int>(128 + 90 * std::cos(7 * v + 5 * u)),
                                     static_cast<int>(128 + 80 * std::sin(20 * u * v))};
                for (int c = 0; c < 3; ++c) {
                    const int value = base[c] + grain(random);
                    p[c] = static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
                }
            }
        tjhandle handle = tjInitCompress();
        unsigned char* out = nullptr;
        unsigned long size = 0;
        if (tjCompress2(handle, rgb.data(), kWidth, 0, kHeight, TJPF_RGB, &out, &size, TJSAMP_420, 90, 0) != 0) {
            std::fprintf(stderr, "cannot encode the panorama: %s\n", tjGetErrorStr2(handle));
            std::exit(1);
        }
        std::vector<uint8_t> jpeg(out, out + size);
        tjFree(out);
        tjDestroy(handle);
        return jpeg;
    }();
    return bytes;
}

void BM_PanoramaDecode(benchmark::State& state) {
    const std::vector<uint8_t>& jpeg = panorama_jpeg();
    const size_t bytes = static_cast<size_t>(kWidth) * kHeight * 3;
    tjhandle handle = tjInitDecompress();
    std::vector<unsigned char> peer_pixels(bytes, 1);  // touched once: reused like ours
    std::vector<uint8_t> our_pixels;
    bool failed = false;
    auto peer_reused = [&] {
        failed |= tjDecompress2(handle, jpeg.data(), jpeg.size(), peer_pixels.data(), kWidth, 0, kHeight, TJPF_RGB, 0) != 0;
        benchmark::DoNotOptimize(peer_pixels.data());
    };
    auto ours_reused = [&] {
        failed |= !platform::decode_jpeg_into(jpeg.data(), jpeg.size(), our_pixels, {platform::ChannelChoice::Rgb}).ok();
        benchmark::DoNotOptimize(our_pixels.data());
    };
    auto peer_fresh = [&] {
        auto* pixels = static_cast<unsigned char*>(std::malloc(bytes));
        failed |= tjDecompress2(handle, jpeg.data(), jpeg.size(), pixels, kWidth, 0, kHeight, TJPF_RGB, 0) != 0;
        benchmark::DoNotOptimize(pixels);
        std::free(pixels);
    };
    auto ours_fresh = [&] {
        base::Result<platform::Texture> texture = platform::decode_image(jpeg, {platform::ChannelChoice::Rgb});
        failed |= !texture.ok();
        if (texture.ok()) benchmark::DoNotOptimize(texture->data());
    };
    ours_reused();  // the first decode sizes the reused buffer
    for (auto _ : state) {
        side_by_side::Rounds reused, fresh;
        for (int round = 0; round < side_by_side::rounds(); ++round) {
            const double peer = side_by_side::seconds_of(peer_reused);
            const double ours = side_by_side::seconds_of(ours_reused);
            reused.add(peer, ours);
            const double peer_new = side_by_side::seconds_of(peer_fresh);
            const double ours_new = side_by_side::seconds_of(ours_fresh);
            fresh.add(peer_new, ours_new);
        }
        if (failed) return state.SkipWithError("a decode failed");
        reused.report(state);
        fresh.report(state, "fresh_");
    }
    tjDestroy(handle);
    state.counters["jpeg_MB"] = static_cast<double>(jpeg.size()) / 1e6;
}
BENCHMARK(BM_PanoramaDecode)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
