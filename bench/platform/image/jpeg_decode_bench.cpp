// Decoding an 8192 x 4096 JPEG panorama into a Texture, against libjpeg-turbo's
// own decompression of the same bytes into a fresh buffer (the floor), both in
// every iteration of the same run.
//
// Ratio measured: decode_image time divided by tjDecompress2 time (counter
// "ratio"). Goal: ratio <= 1.1.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "platform/image/image_codec.h"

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
    tjhandle handle = tjInitDecompress();
    double floor_seconds = 0;
    double ours_seconds = 0;
    for (auto _ : state) {
        const auto floor_start = Clock::now();
        auto* pixels = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(kWidth) * kHeight * 3));
        if (tjDecompress2(handle, jpeg.data(), jpeg.size(), pixels, kWidth, 0, kHeight, TJPF_RGB, 0) != 0) {
            state.SkipWithError("tjDecompress2 failed");
            break;
        }
        benchmark::DoNotOptimize(pixels);
        std::free(pixels);
        const auto ours_start = Clock::now();
        base::Result<platform::Texture> texture = platform::decode_image(jpeg, {platform::ChannelChoice::Rgb});
        if (!texture.ok()) {
            state.SkipWithError(texture.error().describe().c_str());
            break;
        }
        benchmark::DoNotOptimize(texture->data());
        texture = platform::Texture();
        const auto end = Clock::now();
        floor_seconds += std::chrono::duration<double>(ours_start - floor_start).count();
        ours_seconds += std::chrono::duration<double>(end - ours_start).count();
        state.SetIterationTime(std::chrono::duration<double>(end - ours_start).count());
    }
    tjDestroy(handle);
    const double n = static_cast<double>(state.iterations());
    state.counters["jpeg_MB"] = static_cast<double>(jpeg.size()) / 1e6;
    state.counters["floor_ms"] = floor_seconds / n * 1e3;
    state.counters["ours_ms"] = ours_seconds / n * 1e3;
    state.counters["ratio"] = ours_seconds / floor_seconds;
}
BENCHMARK(BM_PanoramaDecode)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
