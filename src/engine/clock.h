// Clock: the one time source of a World. The frame loop advances it once at
// the start of every frame by the delta it is given (tests choose the delta,
// the app passes wall time). It never reads a system clock itself.
#pragma once

#include <cstdint>

namespace engine {

class Clock {
public:
    // Seconds the current frame covers (0 before the first frame).
    float delta_time() const { return static_cast<float>(delta_); }
    // Seconds since the World started, at the start of the current frame.
    float time() const { return static_cast<float>(now_); }
    double time_precise() const { return now_; }
    // Frames started so far; the first frame is 1.
    std::int64_t frame_count() const { return frames_; }

    // The app loop paces itself to this rate; -1 = as fast as it can. The
    // engine's own timing does not depend on it.
    int target_frame_rate() const { return target_frame_rate_; }
    void set_target_frame_rate(int frames_per_second) { target_frame_rate_ = frames_per_second; }
    int vsync_count() const { return vsync_count_; }
    void set_vsync_count(int count) { vsync_count_ = count; }

    // Starts a new frame: a negative or not-a-number delta counts as 0.
    void advance(double delta_seconds);

private:
    double now_ = 0.0;
    double delta_ = 0.0;
    std::int64_t frames_ = 0;
    int target_frame_rate_ = -1;
    int vsync_count_ = 1;
};

}  // namespace engine
