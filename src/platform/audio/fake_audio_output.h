// The fake of AudioOutput for component tests: it records every call on its
// sources and streams, and plays on a stepped clock (advance): a clip and
// each one-shot sound for their length, a stream plays what was queued.
// Records outlive the sources they describe, so a test can read them after
// the component under test has gone.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_output.h"

namespace platform {

struct FakeAudioSourceRecord {
    std::vector<std::string> calls;  // "set_clip <name>", "play", "play_one_shot <name>", "pause", "unpause", "stop"
    AudioClipHandle clip;
    bool clip_playing = false;  // the clip sounds (not paused)
    bool paused = false;
    bool loop = false;
    float gain = 1.0f;
    AudioPlacement placement;
    double clip_time = 0.0;
    struct Shot {
        AudioClipHandle clip;
        double remaining = 0.0;  // seconds still to sound
    };
    std::vector<Shot> shots;  // one-shots still sounding (or held by a pause)
    bool destroyed = false;
};

struct FakeAudioStreamRecord {
    std::vector<std::string> calls;  // "play", "pause", "flush"
    std::size_t frames_queued = 0;   // since the last flush
    int channels = 0;
    int sample_rate = 0;
    double queued = 0.0;  // seconds not yet played
    double played = 0.0;  // seconds played since the last flush
    bool playing = false;
    float gain = 1.0f;
    AudioPlacement placement;
    bool destroyed = false;
};

class FakeAudioOutput : public AudioOutput {
public:
    std::unique_ptr<AudioSource> create_source() override;
    std::unique_ptr<AudioStream> create_stream() override;
    void set_listener(const AudioListenerPose& pose) override { listener_ = pose; }
    bool is_null() const override { return false; }

    // Plays `seconds` on every live source and stream.
    void advance(double seconds);

    const std::vector<std::shared_ptr<FakeAudioSourceRecord>>& sources() const { return sources_; }
    const std::vector<std::shared_ptr<FakeAudioStreamRecord>>& streams() const { return streams_; }
    const AudioListenerPose& listener() const { return listener_; }

private:
    std::vector<std::shared_ptr<FakeAudioSourceRecord>> sources_;
    std::vector<std::shared_ptr<FakeAudioStreamRecord>> streams_;
    AudioListenerPose listener_;
};

}  // namespace platform
