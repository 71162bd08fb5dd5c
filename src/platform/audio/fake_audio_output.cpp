/*
 * Simulates audio playback by bookkeeping alone, so a test decides when time passes. Each source
 * or stream made by the output is a thin front over a record it shares with that output: calls on
 * the front change the record, and advance() moves the positions and countdowns in it. Nothing
 * progresses between calls to advance(). The output keeps its records for its own lifetime, and a
 * front's destructor merely marks its record destroyed, which makes advance() pass over it.
 */
#include "platform/audio/fake_audio_output.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform {
namespace {

std::string clip_name(const AudioClipHandle& clip) { return clip ? clip->name : std::string("none"); }

class FakeAudioSource : public AudioSource {
public:
    explicit FakeAudioSource(std::shared_ptr<FakeAudioSourceRecord> record) : r_(std::move(record)) {}
    ~FakeAudioSource() override { r_->destroyed = true; }

    void set_clip(AudioClipHandle clip) override {
        // The name is logged before the move below empties `clip`. Playback ends and the position
        // rewinds with the swap, while one-shots already sounding are kept.
        r_->calls.push_back("set_clip " + clip_name(clip));
        r_->clip_playing = false;
        r_->clip_time = 0.0;
        r_->clip = std::move(clip);
    }
    AudioClipHandle clip() const override { return r_->clip; }
    void play() override {
        r_->calls.push_back("play");
        // The call is recorded even when there is no clip to start, so a test still sees the
        // attempt.
        if (!r_->clip) return;
        r_->clip_playing = true;
        r_->paused = false;
        r_->clip_time = 0.0;
    }
    void play_one_shot(AudioClipHandle clip, float) override {
        r_->calls.push_back("play_one_shot " + clip_name(clip));
        if (!clip) return;
        // The length is read before the braces, because their elements are evaluated left to right
        // and the move would leave `clip` null.
        double length = clip->length();
        r_->shots.push_back({std::move(clip), length});
    }
    void pause() override {
        r_->calls.push_back("pause");
        r_->paused = true;
    }
    void unpause() override {
        r_->calls.push_back("unpause");
        r_->paused = false;
    }
    void stop() override {
        r_->calls.push_back("stop");
        r_->clip_playing = false;
        r_->paused = false;
        r_->clip_time = 0.0;
        r_->shots.clear();
    }
    // Pause masks both the clip and the one-shots without clearing them, so unpause() brings back
    // whatever was still in progress.
    bool is_playing() const override { return !r_->paused && (r_->clip_playing || !r_->shots.empty()); }
    void set_loop(bool loop) override { r_->loop = loop; }
    bool loop() const override { return r_->loop; }
    void set_gain(float gain) override { r_->gain = gain; }
    void set_placement(const AudioPlacement& placement) override { r_->placement = placement; }
    double time() const override { return r_->clip_time; }

private:
    std::shared_ptr<FakeAudioSourceRecord> r_;
};

class FakeAudioStream : public AudioStream {
public:
    explicit FakeAudioStream(std::shared_ptr<FakeAudioStreamRecord> record) : r_(std::move(record)) {}
    ~FakeAudioStream() override { r_->destroyed = true; }

    bool queue(const std::int16_t* interleaved, std::size_t frames, int channels, int sample_rate) override {
        // A refused buffer returns before anything is written, leaving the totals and the last
        // accepted format as they were.
        if (!interleaved || frames == 0 || (channels != 1 && channels != 2) || sample_rate <= 0 ||
            sample_rate > kMaxAudioFrequency)
            return false;
        r_->frames_queued += frames;
        r_->channels = channels;
        r_->sample_rate = sample_rate;
        // A frame holds one sample per channel, so the channel count does not enter: 24000 frames
        // at 48000 add 0.5 s in mono and stereo alike.
        r_->queued += static_cast<double>(frames) / sample_rate;
        return true;
    }
    double queued_seconds() const override { return r_->queued; }
    double played_seconds() const override { return r_->played; }
    bool has_clock() const override { return true; }
    void play() override {
        r_->calls.push_back("play");
        r_->playing = true;
    }
    void pause() override {
        r_->calls.push_back("pause");
        r_->playing = false;
    }
    void flush() override {
        r_->calls.push_back("flush");
        r_->playing = false;
        r_->queued = 0.0;
        r_->played = 0.0;
        r_->frames_queued = 0;
    }
    bool is_playing() const override { return r_->playing; }
    void set_gain(float gain) override { r_->gain = gain; }
    void set_placement(const AudioPlacement& placement) override { r_->placement = placement; }

private:
    std::shared_ptr<FakeAudioStreamRecord> r_;
};

}  // namespace

std::unique_ptr<AudioSource> FakeAudioOutput::create_source() {
    // The record goes into the list first and the source shares that same object, so test and
    // component see one state.
    sources_.push_back(std::make_shared<FakeAudioSourceRecord>());
    return std::make_unique<FakeAudioSource>(sources_.back());
}

std::unique_ptr<AudioStream> FakeAudioOutput::create_stream() {
    streams_.push_back(std::make_shared<FakeAudioStreamRecord>());
    return std::make_unique<FakeAudioStream>(streams_.back());
}

void FakeAudioOutput::advance(double seconds) {
    // Written as a negation so that NaN is turned away along with zero and negative steps.
    if (!(seconds > 0.0)) return;
    for (auto& source : sources_) {
        if (source->destroyed || source->paused) continue;
        if (source->clip_playing && source->clip) {
            double length = source->clip->length();
            source->clip_time += seconds;
            // A looping clip wraps: at 1.5 s of a 2 s clip, a step of 1 s gives 2.5 and then 0.5.
            // The length test keeps fmod from dividing by zero; a clip of length 0 takes the other
            // branch and ends even when looping.
            if (source->loop && length > 0.0) {
                source->clip_time = std::fmod(source->clip_time, length);
            } else if (source->clip_time >= length) {
                source->clip_playing = false;
                source->clip_time = 0.0;
            }
        }
        // One-shots count down independently of the clip and of its loop flag: after a 1 s step,
        // one with 0.4 s left is erased and one with 1.5 s left keeps 0.5 s.
        for (auto& shot : source->shots) shot.remaining -= seconds;
        std::erase_if(source->shots, [](const FakeAudioSourceRecord::Shot& shot) { return shot.remaining <= 0.0; });
    }
    for (auto& stream : streams_) {
        if (stream->destroyed || !stream->playing) continue;
        // A stream cannot play more than it holds: with 0.3 s queued, a 1 s step moves just 0.3 s
        // from queued to played. The stream stays in the playing state when it runs dry, so data
        // queued later plays on the next step.
        double step = std::min(seconds, stream->queued);
        stream->queued -= step;
        stream->played += step;
    }
}

}  // namespace platform
