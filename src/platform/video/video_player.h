// The video player the player driver and the video hotspot drive: an address
// (a local file or an http(s) address), an asynchronous prepare whose
// failure reaches the caller, play / pause / stop, time get and set (also
// before play), length, loop, and the current frame as a texture. All calls
// come from the main thread; update() is pumped once per frame and is where
// the prepared, end-reached and error events are delivered and the frame due
// now is taken. FfmpegVideoPlayer is the adapter, FakeVideoPlayer the
// scripted fake. Sound plays on an AudioStream the player is given.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include <cstdint>
#include <memory>
#include <vector>

#include "base/result.h"

namespace platform {

// The picture a player shows, in the platform's own terms: the player side
// turns it into whatever its renderer draws (it must not see the engine).
enum class VideoPixels : std::uint8_t {
    Rgba8,   // width * height * 4 bytes
    Yuv420,  // planes Y (width x height), then U and V (each half the size, rounded up)
};

// How Yuv420 samples turn into RGB.
struct VideoColor {
    bool bt709 = false;       // else BT.601
    bool full_range = false;  // 0-255 samples, else 16-235 (chroma 16-240)
};

// Bytes of one picture of that size in that layout (0 for a size <= 0).
std::size_t video_frame_bytes(VideoPixels format, int width, int height);

struct VideoFrame {
    int width = 0;   // pixels; 0 until prepared
    int height = 0;
    VideoPixels format = VideoPixels::Rgba8;
    VideoColor color;  // for Yuv420
    // Rows bottom-up in every plane, video_frame_bytes(format, width, height)
    // bytes; empty until prepared.
    std::vector<std::uint8_t> pixels;
    // Rises whenever the pixels or the size change; 0 = never written.
    std::uint64_t revision = 0;
};
using VideoFrameHandle = std::shared_ptr<VideoFrame>;

class VideoPlayer {
public:
    using Handler = std::function<void()>;
    using ErrorHandler = std::function<void(const base::Error&)>;

    virtual ~VideoPlayer() = default;

    // A new address unprepares the player (as stop() does) and clears the
    // last prepare error. Empty = none: prepare() then fails.
    virtual void set_address(const std::string& address) = 0;
    virtual const std::string& address() const = 0;

    // Starts opening the address on a worker; nothing when it is already
    // prepared or preparing. The outcome arrives in a later update(): the
    // prepared event, or the error event with prepare_error() set (a missing
    // or corrupt file, no video stream, an unsupported codec, a frame size
    // above the cap: never a black frame).
    virtual void prepare() = 0;
    virtual bool is_preparing() const = 0;
    virtual bool is_prepared() const = 0;
    // The last prepare's failure; empty while none failed since set_address.
    virtual const std::optional<base::Error>& prepare_error() const = 0;

    // Plays from the current time; on a player that is not prepared it starts
    // preparing and plays once prepared. Without an address nothing happens.
    virtual void play() = 0;
    // Holds the current time and frame; is_paused() is true until play() or
    // stop(). Tolerated without an address or preparation.
    virtual void pause() = 0;
    // Stops, rewinds to 0 and unprepares (the next play prepares again).
    virtual void stop() = 0;
    virtual bool is_playing() const = 0;
    virtual bool is_paused() const = 0;

    // Seconds. set_time clamps to [0, length] (a non-finite value counts as
    // 0); before prepare it sets where playback will begin; once prepared it
    // seeks, and the frame at that time is shown even while paused.
    virtual double time() const = 0;
    virtual void set_time(double seconds) = 0;
    // Seconds; 0 until prepared or when the stream does not say.
    virtual double length() const = 0;

    // When on, reaching the end goes on from 0 (the end event still fires).
    virtual void set_loop(bool loop) = 0;
    virtual bool loop() const = 0;

    // The frame shown, sized once prepared; its `revision` rises whenever
    // the pixels change. The same frame for the player's whole life (read it
    // on the main thread only, between updates).
    virtual std::shared_ptr<const VideoFrame> frame() const = 0;

    // Main thread, once per frame.
    virtual void update() = 0;

    void set_on_prepared(Handler handler) { on_prepared_ = std::move(handler); }
    void set_on_end_reached(Handler handler) { on_end_reached_ = std::move(handler); }
    void set_on_error(ErrorHandler handler) { on_error_ = std::move(handler); }

protected:
    void fire_prepared() {
        if (on_prepared_) on_prepared_();
    }
    void fire_end_reached() {
        if (on_end_reached_) on_end_reached_();
    }
    void fire_error(const base::Error& error) {
        if (on_error_) on_error_(error);
    }

private:
    Handler on_prepared_;
    Handler on_end_reached_;
    ErrorHandler on_error_;
};

// Clamps a requested time to [0, length]; non-finite gives 0. A length of 0
// (not known yet) keeps any finite time >= 0.
double clamp_video_time(double seconds, double length);

}  // namespace platform
