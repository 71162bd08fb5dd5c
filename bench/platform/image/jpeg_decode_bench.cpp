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

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/image/image_codec.h"
#include "panorama_jpeg.h"
#include "side_by_side.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 8192;
constexpr int kHeight = 4096;

const std::vector<uint8_t>& panorama_jpeg() {
    static const std::vector<uint8_t> bytes = bench_support::make_panorama_jpeg(kWidth, kHeight);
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
