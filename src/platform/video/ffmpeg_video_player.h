// The FFmpeg adapter of VideoPlayer. A worker thread opens the address,
// decodes video (with libavcodec's own frame threads) and sound, copies
// pictures out as Yuv420 planes (the renderer converts them to RGB on the GPU)
// and keeps them in a queue bounded in bytes; update() takes only the
// frame due now and never waits for the worker. With sound, the clock follows
// the audio stream's clock; without (no audio track, or the null output) it
// follows the injected clock. No FFmpeg header leaks from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/audio/audio_output.h"
#include "platform/video/video_player.h"

namespace platform {

// What a file from outside may make the player allocate.
struct VideoLimits {
    int max_width = 8192;
    int max_height = 8192;
    std::int64_t max_pixels = std::int64_t{7680} * 4320;  // one 8K frame
    int max_audio_channels = 8;                           // of the input; output is mono or stereo
    int max_audio_rate = 192000;
};

struct FfmpegVideoOptions {
    // The sound's output; null = the video plays silent.
    AudioOutput* audio = nullptr;
    // Seconds from any fixed origin; default the steady clock. Tests step it.
    std::function<double()> clock;
    // libavcodec's decoding threads; 0 = one per core.
    int decoder_threads = 0;
    // Decoded frames kept ahead at most (each width * height * 3 / 2 bytes),
    // and fewer for large pictures: the queue and its spare buffers stay
    // within frame_queue_bytes (but hold two pictures at least).
    int frame_queue = 4;
    std::size_t frame_queue_bytes = std::size_t{160} << 20;
    VideoLimits limits;
    // Certificates (PEM) trusted for https addresses; empty = the system's.
    // The server's certificate is always checked.
    std::string ca_file;
};

class FfmpegVideoPlayer : public VideoPlayer {
public:
    explicit FfmpegVideoPlayer(FfmpegVideoOptions options = {});
    ~FfmpegVideoPlayer() override;
    FfmpegVideoPlayer(const FfmpegVideoPlayer&) = delete;
    FfmpegVideoPlayer& operator=(const FfmpegVideoPlayer&) = delete;

    void set_address(const std::string& address) override;
    const std::string& address() const override;
    void prepare() override;
    bool is_preparing() const override;
    bool is_prepared() const override;
    const std::optional<base::Error>& prepare_error() const override;
    void play() override;
    void pause() override;
    void stop() override;
    bool is_playing() const override;
    bool is_paused() const override;
    double time() const override;
    void set_time(double seconds) override;
    double length() const override;
    void set_loop(bool loop) override;
    bool loop() const override;
    std::shared_ptr<const VideoFrame> frame() const override;
    void update() override;

    // The video has a sound track that plays (an audio output was given).
    bool has_audio() const;
    void set_audio_gain(float gain);
    void set_audio_placement(const AudioPlacement& placement);
    // Frames per second the stream declares; 0 before prepared.
    double frame_rate() const;
    // Frames taken from the queue and shown since prepared.
    std::int64_t frames_shown() const;
    // Bytes of the pictures decoded ahead and of the spare buffers now.
    std::size_t frame_bytes_held() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
