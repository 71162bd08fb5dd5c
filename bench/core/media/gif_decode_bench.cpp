// Decoding a 1000 x 1000, 50-frame GIF with every frame kept as a full RGBA
// canvas, against giflib's DGifSlurp of the same bytes followed by the same
// composition (the peer the tests compare pixels with), both in every
// iteration of the same run.
//
// Ratio measured: giflib time divided by GifProtocol::GetFrames time (counter
// "speedup"). Goal: speedup >= 1.75.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <vector>

#include "core/media/GifProtocol.h"
#include "core/media/gif_builder.h"
#include "core/media/giflib_peer.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSide = 1000;
constexpr int kFrames = 50;

// A moving picture in 256 colours: smooth bands that drift from frame to
// frame with dithering grain, like a clip converted to GIF; every frame
// redraws the whole screen over the last one (disposal "leave in place").
const std::vector<uint8_t>& animation_gif() {
    static const std::vector<uint8_t> bytes = [] {
        std::vector<gif_test::Rgb> palette(256);
        for (int i = 0; i < 256; ++i)
            palette[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), static_cast<uint8_t>((i * 5) & 0xFF),
                                               static_cast<uint8_t>(255 - i)};
        gif_test::GifBuilder gif(kSide, kSide, palette);
        gif.raw({0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0});
        std::mt19937 random(1107);
        std::vector<uint8_t> indexes(static_cast<size_t>(kSide) * kSide);
        for (int f = 0; f < kFrames; ++f) {
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x) {
                    const double u = x / 120.0 + f * 0.05, v = y / 90.0;
                    const int band = static_cast<int>(128 + 60 * std::sin(u + 2 * v) + 50 * std::cos(3 * u - v));
                    const int grain = static_cast<int>(random() % 9) - 4;
                    indexes[static_cast<size_t>(y) * kSide + x] = static_cast<uint8_t>((band + grain) & 0xFF);
                }
            gif.control(1, 4).image(0, 0, kSide, kSide, indexes);
        }
        return gif.trailer().bytes();
    }();
    return bytes;
}

void BM_GifAnimationDecode(benchmark::State& state) {
    const std::vector<uint8_t>& gif = animation_gif();
    double peer_seconds = 0;
    double ours_seconds = 0;
    for (auto _ : state) {
        const auto peer_start = Clock::now();
        {
            std::optional<gif_test::PeerFrames> peer = gif_test::giflib_frames(gif);
            if (!peer || peer->frames.size() != kFrames) {
                state.SkipWithError("giflib failed");
                break;
            }
            benchmark::DoNotOptimize(peer->frames.back().data());
        }
        const auto ours_start = Clock::now();
        {
            base::Result<GifPlayer::GifProtocol::FrameList> frames = GifPlayer::GifProtocol::GetFrames(gif, "");
            if (!frames.ok() || frames->size() != kFrames) {
                state.SkipWithError("GetFrames failed");
                break;
            }
            benchmark::DoNotOptimize(frames->back().texture()->pixels.data());
        }
        const auto end = Clock::now();
        peer_seconds += std::chrono::duration<double>(ours_start - peer_start).count();
        ours_seconds += std::chrono::duration<double>(end - ours_start).count();
        state.SetIterationTime(std::chrono::duration<double>(end - ours_start).count());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["gif_MB"] = static_cast<double>(gif.size()) / 1e6;
    state.counters["giflib_ms"] = peer_seconds / n * 1e3;
    state.counters["ours_ms"] = ours_seconds / n * 1e3;
    state.counters["speedup"] = peer_seconds / ours_seconds;
}
BENCHMARK(BM_GifAnimationDecode)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
