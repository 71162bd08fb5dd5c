// Decoding animated GIFs into full RGBA frames, as a story shows them, against
// Debian's giflib (DGifSlurp) followed by a plain GIF89a composer (the peer
// the tests compare pixels with), both sides in the same run, alternately.
//
// Two cases, both written the way encoders write animations: a full first
// frame, then only the rectangle that changed, with a transparent index and
// a mix of the disposal methods (leave, clear to background, put back):
// - BM_GifIcons: the user's case, the 4 small animated icons of a scene
//   (24 frames each), decoded one after the other.
// - BM_GifLargeAnimation: one 1000 x 1000 animation of 40 frames.
//
// Ratio measured: our time / giflib's, the median of the per-round ratios
// (counter "ratio", range "ratio_min".."ratio_max"), and our time / FFmpeg's
// GIF decoder's, which composes frames itself ("ffmpeg_ratio"). Goal for the
// icons: both ratios <= 1.0.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <random>
#include <vector>

#include "core/media/GifProtocol.h"
#include "core/media/gif_builder.h"
#include "core/media/giflib_peer.h"
#include "side_by_side.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
}

namespace {

// A spinner-like animation over a `side` x `side` screen: a full first frame,
// then `frames` - 1 sub-rectangles that move around it, each with a
// transparent index for the pixels that stay, and the disposal methods
// cycling through leave (1), background (2), previous (3) and none (0).
std::vector<uint8_t> sub_rectangle_animation(int side, int frames, int patch, unsigned seed) {
    std::vector<gif_test::Rgb> palette(256);
    for (int i = 0; i < 256; ++i)
        palette[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), static_cast<uint8_t>((i * 5) & 0xFF),
                                           static_cast<uint8_t>(255 - i)};
    gif_test::GifBuilder gif(static_cast<uint16_t>(side), static_cast<uint16_t>(side), palette, 0);
    gif.raw({0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0});
    std::mt19937 random(seed);
    // Smooth bands with a little grain, like a picture converted to GIF.
    const auto picture = [&](int width, int height, int phase, int transparent_every) {
        std::vector<uint8_t> indexes(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const double u = x / 12.0 + phase * 0.3, v = y / 9.0;
                const int band = static_cast<int>(128 + 60 * std::sin(u + 2 * v) + 50 * std::cos(3 * u - v));
                const int grain = static_cast<int>(random() % 5) - 2;
                uint8_t index = static_cast<uint8_t>((band + grain) & 0xFE);  // even: never the transparent 255
                if (transparent_every > 0 && (x / 4 + y / 4 + phase) % transparent_every == 0) index = 255;
                indexes[static_cast<size_t>(y) * width + x] = index;
            }
        return indexes;
    };
    const int methods[] = {1, 2, 3, 0};
    gif.control(1, 4).image(0, 0, static_cast<uint16_t>(side), static_cast<uint16_t>(side), picture(side, side, 0, 0));
    for (int f = 1; f < frames; ++f) {
        const double angle = f * 6.2831853 / frames;
        const int left = static_cast<int>((side - patch) * (0.5 + 0.45 * std::cos(angle)));
        const int top = static_cast<int>((side - patch) * (0.5 + 0.45 * std::sin(angle)));
        gif.control(methods[f % 4], 4, 255)
            .image(static_cast<uint16_t>(left), static_cast<uint16_t>(top), static_cast<uint16_t>(patch),
                   static_cast<uint16_t>(patch), picture(patch, patch, f, 3));
    }
    return gif.trailer().bytes();
}

const std::vector<std::vector<uint8_t>>& icons() {
    static const std::vector<std::vector<uint8_t>> files = {
        sub_rectangle_animation(64, 24, 28, 1),
        sub_rectangle_animation(96, 24, 40, 2),
        sub_rectangle_animation(128, 24, 56, 3),
        sub_rectangle_animation(128, 24, 72, 4),
    };
    return files;
}

const std::vector<std::vector<uint8_t>>& large_animation() {
    static const std::vector<std::vector<uint8_t>> files = {sub_rectangle_animation(1000, 40, 420, 5)};
    return files;
}

// The second peer: FFmpeg's GIF demuxer and decoder (one thread), which
// compose full frames themselves; every frame is copied out, as both other
// sides keep every frame. The number of frames, 0 when FFmpeg failed.
struct MemoryInput {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
};

int read_memory(void* opaque, uint8_t* into, int wanted) {
    auto* input = static_cast<MemoryInput*>(opaque);
    const size_t left = input->bytes->size() - input->at;
    if (left == 0) return AVERROR_EOF;
    const size_t count = std::min(left, static_cast<size_t>(wanted));
    std::memcpy(into, input->bytes->data() + input->at, count);
    input->at += count;
    return static_cast<int>(count);
}

// The demuxer reads the file through once for its length, then seeks back.
int64_t seek_memory(void* opaque, int64_t offset, int whence) {
    auto* input = static_cast<MemoryInput*>(opaque);
    const auto size = static_cast<int64_t>(input->bytes->size());
    if (whence == AVSEEK_SIZE) return size;
    const int64_t base = whence == SEEK_CUR ? static_cast<int64_t>(input->at) : whence == SEEK_END ? size : 0;
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
    const int64_t to = base + offset;
    if (to < 0 || to > size) return -1;
    input->at = static_cast<size_t>(to);
    return to;
}

size_t ffmpeg_frames(const std::vector<uint8_t>& bytes, std::vector<std::vector<uint8_t>>& frames) {
    frames.clear();
    MemoryInput input{&bytes};
    constexpr int kBuffer = 1 << 16;
    auto* buffer = static_cast<uint8_t*>(av_malloc(kBuffer));
    AVIOContext* io = avio_alloc_context(buffer, kBuffer, 0, &input, read_memory, nullptr, seek_memory);
    AVFormatContext* format = avformat_alloc_context();
    format->pb = io;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // avformat_open_input frees the context when it fails.
    bool ok = avformat_open_input(&format, nullptr, av_find_input_format("gif"), nullptr) == 0;
    ok = ok && avformat_find_stream_info(format, nullptr) >= 0 && format->nb_streams == 1;
    if (ok) {
        const AVCodec* decoder = avcodec_find_decoder(format->streams[0]->codecpar->codec_id);
        codec = avcodec_alloc_context3(decoder);
        ok = avcodec_parameters_to_context(codec, format->streams[0]->codecpar) >= 0;
        codec->thread_count = 1;
        ok = ok && avcodec_open2(codec, decoder, nullptr) == 0;
    }
    const auto take = [&] {
        while (avcodec_receive_frame(codec, frame) == 0) {
            const int size = av_image_get_buffer_size(static_cast<AVPixelFormat>(frame->format), frame->width,
                                                      frame->height, 1);
            std::vector<uint8_t> pixels(static_cast<size_t>(size));
            av_image_copy_to_buffer(pixels.data(), size, frame->data, frame->linesize,
                                    static_cast<AVPixelFormat>(frame->format), frame->width, frame->height, 1);
            frames.push_back(std::move(pixels));
            av_frame_unref(frame);
        }
    };
    while (ok && av_read_frame(format, packet) >= 0) {
        ok = avcodec_send_packet(codec, packet) == 0;
        av_packet_unref(packet);
        take();
    }
    if (ok) {
        avcodec_send_packet(codec, nullptr);
        take();
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    av_freep(&io->buffer);
    avio_context_free(&io);
    return ok ? frames.size() : 0;
}

// Each side over `files`, `repeats` times a round; the peers and ours take
// turns going first.
void run_side_by_side(benchmark::State& state, const std::vector<std::vector<uint8_t>>& files, int repeats) {
    const auto peer = [&] {
        for (int r = 0; r < repeats; ++r)
            for (const std::vector<uint8_t>& bytes : files) {
                std::optional<gif_test::PeerFrames> frames = gif_test::giflib_frames(bytes);
                if (!frames) state.SkipWithError("giflib failed");
                benchmark::DoNotOptimize(frames->frames.back().data());
            }
    };
    const auto ours = [&] {
        for (int r = 0; r < repeats; ++r)
            for (const std::vector<uint8_t>& bytes : files) {
                base::Result<GifPlayer::GifProtocol::FrameList> frames = GifPlayer::GifProtocol::GetFrames(bytes, "");
                if (!frames.ok()) state.SkipWithError("GetFrames failed");
                benchmark::DoNotOptimize(frames->back().texture()->pixels.data());
            }
    };
    std::vector<std::vector<uint8_t>> ffmpeg_kept;
    const auto ffmpeg = [&] {
        for (int r = 0; r < repeats; ++r)
            for (const std::vector<uint8_t>& bytes : files) {
                if (ffmpeg_frames(bytes, ffmpeg_kept) == 0) state.SkipWithError("FFmpeg failed");
                benchmark::DoNotOptimize(ffmpeg_kept.back().data());
            }
    };
    peer();  // warm every side, so that none pays for first-touch pages
    ours();
    ffmpeg();
    side_by_side::Rounds rounds;
    side_by_side::Rounds against_ffmpeg;
    for (auto _ : state) {
        for (int round = 0; round < side_by_side::rounds(); ++round) {
            double peer_seconds = 0, ours_seconds = 0;
            if (round % 2 == 0) {
                peer_seconds = side_by_side::seconds_of(peer);
                ours_seconds = side_by_side::seconds_of(ours);
            } else {
                ours_seconds = side_by_side::seconds_of(ours);
                peer_seconds = side_by_side::seconds_of(peer);
            }
            rounds.add(peer_seconds, ours_seconds);
            if (round % 2 == 0) {
                const double theirs = side_by_side::seconds_of(ffmpeg);
                against_ffmpeg.add(theirs, side_by_side::seconds_of(ours));
            } else {
                const double mine = side_by_side::seconds_of(ours);
                against_ffmpeg.add(side_by_side::seconds_of(ffmpeg), mine);
            }
        }
    }
    rounds.report(state);
    against_ffmpeg.report(state, "ffmpeg_");
    size_t bytes = 0;
    for (const std::vector<uint8_t>& file : files) bytes += file.size();
    state.counters["gif_kB"] = static_cast<double>(bytes) / 1e3;
    state.counters["repeats"] = repeats;
}

void BM_GifIcons(benchmark::State& state) { run_side_by_side(state, icons(), 40); }
BENCHMARK(BM_GifIcons)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GifLargeAnimation(benchmark::State& state) { run_side_by_side(state, large_animation(), 1); }
BENCHMARK(BM_GifLargeAnimation)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
