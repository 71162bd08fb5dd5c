// Decoding a 1920 x 1080 (and a 3840 x 1920) H.264 video through FfmpegVideoPlayer (worker,
// bounded queue, RGBA conversion, frames taken by update()) against FFmpeg's
// own decode loop on the same file with the same thread count (the floor:
// read, send, receive, no conversion), both in every iteration of one run.
//
// Ratio measured: player time to the end event divided by the floor's time
// (counter "ratio"; "player_fps" and "floor_fps" beside it). Goal: ratio <= 1.3
// (the player also converts every frame to RGBA, which the floor does not).
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/video/ffmpeg_video_player.h"
#include "support/media/media_fixtures.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kThreads = 4;
constexpr int kFrames = 90;

std::vector<std::string>& made_files() {
    static std::vector<std::string> files;
    return files;
}

// The test video of that size, made once per run and removed at exit.
std::string video_file(int width, int height) {
    static std::map<std::pair<int, int>, std::string> files;
    auto& path = files[{width, height}];
    if (path.empty()) {
        std::string file = (std::filesystem::temp_directory_path() /
                            ("viewer360-bench-" + std::to_string(width) + "x" + std::to_string(height) + "-" +
                             std::to_string(::getpid()) + ".mp4"))
                               .string();
        test_support::TestVideo clip;
        clip.width = width;
        clip.height = height;
        clip.fps = 30;
        clip.frames = kFrames;
        clip.codec = "libx264";
        clip.key_interval = 30;
        clip.textured = true;
        std::string failed = test_support::write_test_video(file, clip);
        if (!failed.empty()) {
            std::fprintf(stderr, "cannot encode the test video: %s\n", failed.c_str());
            std::exit(1);
        }
        if (made_files().empty())
            std::atexit([] {
                for (const auto& made : made_files()) std::filesystem::remove(made);
            });
        made_files().push_back(file);
        path = file;
    }
    return path;
}

// FFmpeg alone: every frame of the file decoded, nothing else. Returns frames.
int floor_decode(const std::string& path) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) std::exit(1);
    avformat_find_stream_info(format, nullptr);
    int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* codec = avcodec_find_decoder(format->streams[index]->codecpar->codec_id);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, format->streams[index]->codecpar);
    context->thread_count = kThreads;
    context->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    avcodec_open2(context, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int frames = 0;
    auto drain = [&] {
        while (avcodec_receive_frame(context, frame) == 0) {
            ++frames;
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index) avcodec_send_packet(context, packet);
        av_packet_unref(packet);
        drain();
    }
    avcodec_send_packet(context, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&format);
    return frames;
}

// The player with a clock far ahead of the decoder, so every frame is due as
// soon as it is decoded: the time to the end is the pipeline's throughput.
std::int64_t player_decode(const std::string& path) {
    const Clock::time_point start = Clock::now();
    platform::FfmpegVideoOptions options;
    options.decoder_threads = kThreads;
    options.clock = [start] { return 1000.0 * std::chrono::duration<double>(Clock::now() - start).count(); };
    platform::FfmpegVideoPlayer player(options);
    bool ended = false;
    player.set_on_end_reached([&] { ended = true; });
    player.set_address(path);
    player.play();
    while (!ended && !player.prepare_error()) {
        player.update();
        std::this_thread::yield();
    }
    if (player.prepare_error()) {
        std::fprintf(stderr, "%s\n", player.prepare_error()->describe().c_str());
        std::exit(1);
    }
    return player.frames_shown();
}

void BM_Decode(benchmark::State& state) {
    const std::string path = video_file(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    double floor_seconds = 0.0, player_seconds = 0.0;
    std::int64_t shown = 0;
    for (auto _ : state) {
        auto floor_start = Clock::now();
        int frames = floor_decode(path);
        auto player_start = Clock::now();
        shown = player_decode(path);
        auto end = Clock::now();
        benchmark::DoNotOptimize(frames);
        floor_seconds += std::chrono::duration<double>(player_start - floor_start).count();
        player_seconds += std::chrono::duration<double>(end - player_start).count();
        state.SetIterationTime(std::chrono::duration<double>(end - player_start).count());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["floor_fps"] = kFrames * n / floor_seconds;
    state.counters["player_fps"] = kFrames * n / player_seconds;
    state.counters["frames_shown"] = static_cast<double>(shown);
    state.counters["ratio"] = player_seconds / floor_seconds;
}
BENCHMARK(BM_Decode)->Args({1920, 1080})->Args({3840, 1920})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
