// The output used when no audio device exists: it accepts every call, plays
// nothing, and keeps the logical state (playing, paused, clip time on the
// steady clock) so callers behave the same with or without sound. Streams
// report has_clock() false: a video keeps its own clock.
#pragma once

#include "platform/audio/audio_output.h"

namespace platform {

class NullAudioOutput : public AudioOutput {
public:
    std::unique_ptr<AudioSource> create_source() override;
    std::unique_ptr<AudioStream> create_stream() override;
    void set_listener(const AudioListenerPose& pose) override;
    bool is_null() const override { return true; }
};

}  // namespace platform
