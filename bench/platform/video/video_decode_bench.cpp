// Playing a 3840 x 1920 (and a 1920 x 1080) H.264 video at its own 30 fps the
// way the viewer does, against FFmpeg decoding the same file as
// `ffmpeg -threads 0 -i file -f null -` does (every frame decoded with one
// thread per core, nothing converted or shown), side by side in one process
// (side_by_side.h: A B A B rounds, the median of the per-round ratios).
//
// Ours, per round: the FfmpegVideoPlayer on the steady clock, update() and
// the copy into the engine texture once per 60 Hz tick, to the end event;
// the "gl" case also uploads each new picture through the renderer (planes
// and the YUV conversion pass) on the off-screen context. On Mesa's software
// renderer that pass runs on the CPU too, so it is an upper bound.
//
// Figures: CPU seconds of the process (user + system, every thread) per
// round on both sides; "ratio" = ours / peer (goal <= 1.1 for the
// 3840 x 1920 case without GL), "dropped" = pictures of the file never shown,
// "load" = the 1-minute load average at the end.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/resources.h"
#include "engine/world.h"
#include "platform/video/ffmpeg_video_player.h"
#include "platform/window/offscreen_gl_context.h"
#include "render/renderer.h"
#include "render/ui_draw_list.h"
#include "side_by_side.h"
#include "support/media/media_fixtures.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFrames = 60;
constexpr int kFps = 30;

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
        clip.fps = kFps;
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

// CPU seconds of the whole process so far (every thread).
double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The peer: every frame of the file decoded, thread count 0 (one per core),
// nothing else. Returns frames.
int peer_decode(const std::string& path) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) std::exit(1);
    avformat_find_stream_info(format, nullptr);
    int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* codec = avcodec_find_decoder(format->streams[index]->codecpar->codec_id);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, format->streams[index]->codecpar);
    context->thread_count = 0;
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

// The off-screen GL context and a renderer on it, made once.
struct Gl {
    std::unique_ptr<platform::OffscreenGlContext> context;
    std::unique_ptr<render::Renderer> renderer;
    std::unique_ptr<render::RenderTarget> target;
};

Gl& gl() {
    static Gl made = [] {
        Gl g;
        auto context = platform::OffscreenGlContext::create();
        if (!context || !(*context)->make_current()) {
            std::fprintf(stderr, "no off-screen GL context\n");
            std::exit(1);
        }
        g.context = std::move(*context);
        g.renderer = std::make_unique<render::Renderer>();
        g.target = std::make_unique<render::RenderTarget>(64, 64);
        return g;
    }();
    return made;
}

// The file played at its own rate on the steady clock, as the viewer plays
// it: one update and texture copy per 60 Hz tick (and, with `draw`, the new
// picture drawn). Returns the pictures shown.
std::int64_t play(const std::string& path, bool draw) {
    platform::FfmpegVideoPlayer player;
    bool ended = false;
    player.set_on_end_reached([&] { ended = true; });
    player.set_address(path);
    player.play();
    auto texture = std::make_shared<engine::Texture>();
    std::uint64_t copied = 0;
    engine::World world;
    render::UiDrawList list;
    list.space = render::UiSpace::Screen;
    list.vertices = {{{0, 0, 0}, {0, 0}, engine::Color::white()},
                     {{64, 0, 0}, {1, 0}, engine::Color::white()},
                     {{64, 64, 0}, {1, 1}, engine::Color::white()},
                     {{0, 64, 0}, {0, 1}, engine::Color::white()}};
    list.indices = {0, 1, 2, 0, 2, 3};
    list.commands.push_back({texture, 0, 6});
    const std::vector<render::UiDrawList> lists{list};
    auto tick = Clock::now();
    const auto give_up = tick + std::chrono::seconds(60);
    while (!ended && !player.prepare_error() && Clock::now() < give_up) {
        player.update();
        const auto& frame = *player.frame();
        if (frame.revision != copied) {
            copied = frame.revision;
            texture->width = frame.width;
            texture->height = frame.height;
            texture->format = frame.format == platform::VideoPixels::Yuv420 ? engine::TextureFormat::Yuv420
                                                                            : engine::TextureFormat::Rgba8;
            texture->yuv = engine::YuvColor{frame.color.bt709, frame.color.full_range};
            texture->pixels = frame.pixels;
            texture->revision += 1;
            if (draw) gl().renderer->render_frame(world, lists, *gl().target);
        }
        tick += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(tick);
    }
    if (player.prepare_error()) {
        std::fprintf(stderr, "%s\n", player.prepare_error()->describe().c_str());
        std::exit(1);
    }
    if (draw) gl().target->read_pixels();  // the last draw has finished
    return player.frames_shown();
}

void BM_Playback(benchmark::State& state) {
    const std::string path = video_file(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const bool draw = state.range(2) != 0;
    if (draw) gl();
    for (auto _ : state) {
        side_by_side::Rounds rounds;
        std::int64_t most_dropped = 0;
        for (int round = 0; round < side_by_side::rounds(); ++round) {
            double start = cpu_seconds();
            const int decoded = peer_decode(path);
            const double peer = cpu_seconds() - start;
            start = cpu_seconds();
            const std::int64_t shown = play(path, draw);
            const double ours = cpu_seconds() - start;
            benchmark::DoNotOptimize(decoded);
            rounds.add(peer, ours);
            most_dropped = std::max<std::int64_t>(most_dropped, kFrames - shown);
        }
        rounds.report(state);
        state.counters["dropped"] = static_cast<double>(most_dropped);
    }
    double load[1] = {0};
    getloadavg(load, 1);
    state.counters["load"] = load[0];
}
BENCHMARK(BM_Playback)
    ->ArgNames({"width", "height", "gl"})
    ->Args({3840, 1920, 0})
    ->Args({3840, 1920, 1})
    ->Args({1920, 1080, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Peak memory of playing a 7680 x 3840 file, in a child process of its own
// so nothing else of the run counts: the queue of pictures ahead is bounded
// in bytes and the decoder's frame threads by the picture size.
void BM_PeakMemory8K(benchmark::State& state) {
    const std::string path = video_file(7680, 3840);
    for (auto _ : state) {
        const pid_t child = fork();
        if (child == 0) {
            const std::int64_t shown = play(path, false);
            std::_Exit(shown > 0 ? 0 : 1);
        }
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
        state.counters["ok"] = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : 0;
    }
    double load[1] = {0};
    getloadavg(load, 1);
    state.counters["load"] = load[0];
}
BENCHMARK(BM_PeakMemory8K)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
