/*
 * Stands in for real playback when nothing can be heard, keeping enough state for callers to see
 * clips start, progress and end. A source stores a start time and a position, and works out its
 * progress from the steady clock whenever it is asked, so it needs no thread or per-frame update.
 * Its state therefore does not change by itself when a sound runs out; is_playing() compares times
 * instead. Streams differ: they check and discard their data and report no clock, which leaves
 * timing to the caller.
 */
#include "platform/audio/null_audio_output.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace platform {
namespace {

// The steady clock never jumps when the system time is adjusted. Its starting point is arbitrary,
// so these values are useful only compared with one another.
double steady_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Playback without a device: the clip "plays" for its length on the steady
// clock; one-shots end after theirs.
class NullAudioSource : public AudioSource {
public:
    void set_clip(AudioClipHandle clip) override {
        // Stopping first leaves the Playing state before clip_ may become null; is_playing()
        // dereferences clip_ in that state without a check. It also ends the one-shots.
        stop();
        clip_ = std::move(clip);
    }
    AudioClipHandle clip() const override { return clip_; }
    void play() override {
        if (!clip_) return;
        position_ = 0.0;
        started_ = steady_seconds();
        state_ = State::Playing;
    }
    void play_one_shot(AudioClipHandle clip, float) override {
        if (!clip) return;
        double end = steady_seconds() + clip->length();
        if (state_ == State::Paused) end = steady_seconds();  // a paused source still takes the call
        // One end time covers all overlapping one-shots, since only the last to finish matters:
        // with 5 s left on one, adding a 2 s shot changes nothing.
        shots_end_ = std::max(shots_end_, end);
        // When the clip is already playing the state stays Playing, so its position keeps
        // counting.
        if (state_ == State::Stopped) state_ = State::ShotsOnly;
    }
    void pause() override {
        // The position must be taken before the state changes, because time() in the Paused state
        // returns the stored position_ itself.
        if (state_ == State::Playing) position_ = time();
        if (state_ != State::Stopped) state_ = State::Paused;
    }
    void unpause() override {
        if (state_ != State::Paused) return;
        // Restarting the clock here keeps the paused interval out of the position: paused at 2 s
        // and resumed, the clip is at 2.5 s half a second later.
        started_ = steady_seconds();
        state_ = clip_ ? State::Playing : State::ShotsOnly;
    }
    void stop() override {
        state_ = State::Stopped;
        position_ = 0.0;
        shots_end_ = 0.0;
    }
    bool is_playing() const override {
        // Once an unlooped clip has run its length, the next line still checks the one-shots: a 2
        // s clip and a 5 s shot started together report playing for 5 s.
        if (state_ == State::Playing && (loop_ || elapsed_clip() < clip_->length())) return true;
        if (state_ == State::Playing || state_ == State::ShotsOnly) return steady_seconds() < shots_end_;
        return false;
    }
    void set_loop(bool loop) override { loop_ = loop; }
    bool loop() const override { return loop_; }
    void set_gain(float) override {}
    void set_placement(const AudioPlacement&) override {}
    double time() const override {
        if (state_ == State::Paused) return position_;
        if (state_ != State::Playing || !clip_) return 0.0;
        double t = elapsed_clip();
        double length = clip_->length();
        // An empty clip has length 0, which fmod below cannot take as a divisor. With a 3 s clip
        // and 7.5 s elapsed, looping gives 1.5 and not looping gives 3.
        if (length <= 0.0) return 0.0;
        return loop_ ? std::fmod(t, length) : std::min(t, length);
    }

private:
    enum class State { Stopped, Playing, ShotsOnly, Paused };
    double elapsed_clip() const { return position_ + (steady_seconds() - started_); }

    AudioClipHandle clip_;
    State state_ = State::Stopped;
    bool loop_ = false;
    double position_ = 0.0;  // clip seconds at started_
    double started_ = 0.0;
    double shots_end_ = 0.0;
};

class NullAudioStream : public AudioStream {
public:
    bool queue(const std::int16_t* interleaved, std::size_t frames, int channels, int sample_rate) override {
        // Bad formats are refused here too, so a caller gets the usual failure result even with no
        // device.
        if (!interleaved || frames == 0 || (channels != 1 && channels != 2) || sample_rate <= 0 ||
            sample_rate > kMaxAudioFrequency)
            return false;
        return true;  // dropped: nothing plays it
    }
    double queued_seconds() const override { return 0.0; }
    double played_seconds() const override { return 0.0; }
    bool has_clock() const override { return false; }
    void play() override { playing_ = true; }
    void pause() override { playing_ = false; }
    void flush() override { playing_ = false; }
    bool is_playing() const override { return playing_; }
    void set_gain(float) override {}
    void set_placement(const AudioPlacement&) override {}

private:
    bool playing_ = false;
};

}  // namespace

std::unique_ptr<AudioSource> NullAudioOutput::create_source() { return std::make_unique<NullAudioSource>(); }
std::unique_ptr<AudioStream> NullAudioOutput::create_stream() { return std::make_unique<NullAudioStream>(); }
void NullAudioOutput::set_listener(const AudioListenerPose&) {}

}  // namespace platform
