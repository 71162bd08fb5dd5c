// The audio output: sources that play clips (with one-shots mixed on top, as
// the misc source and the audio hotspots need), streams that take PCM as it
// is decoded (a video's sound), and the listener's pose. All calls come from
// the main thread. OpenAlAudioOutput is the adapter, NullAudioOutput the
// stand-in when no device exists, FakeAudioOutput the recorder for tests.
// Sources and streams must not outlive the output that made them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/audio_clip.h"

namespace platform {

// Right-handed, y up, metres; the same axes as the scene.
struct AudioVec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct AudioListenerPose {
    AudioVec3 position;
    AudioVec3 forward{0.0f, 0.0f, -1.0f};
    AudioVec3 up{0.0f, 1.0f, 0.0f};
    float gain = 1.0f;  // master volume, >= 0
};

// Placement shared by sources and streams.
struct AudioPlacement {
    bool spatial = false;        // false: heard as-is at the listener (2D); true: at `position`
    AudioVec3 position;          // used when spatial
    float reference_distance = 1.0f;  // metres at which the gain is unattenuated
    float max_distance = 1000.0f;     // metres beyond which it attenuates no further
};

class AudioSource {
public:
    virtual ~AudioSource() = default;

    // The clip play() plays; replacing it stops the current one.
    virtual void set_clip(AudioClipHandle clip) = 0;
    virtual AudioClipHandle clip() const = 0;
    // Plays the clip from its start (nothing without a clip).
    virtual void play() = 0;
    // Plays `clip` once on top of whatever the source plays; several mix.
    // A null clip does nothing.
    virtual void play_one_shot(AudioClipHandle clip, float volume_scale = 1.0f) = 0;
    // Pause, unpause and stop cover the clip and every one-shot. Stop rewinds
    // the clip and ends the one-shots; unpause resumes only what pause held.
    virtual void pause() = 0;
    virtual void unpause() = 0;
    virtual void stop() = 0;
    // The clip or a one-shot is sounding (paused counts as not playing).
    virtual bool is_playing() const = 0;
    virtual void set_loop(bool loop) = 0;
    virtual bool loop() const = 0;
    virtual void set_gain(float gain) = 0;  // >= 0; 1 = as recorded
    virtual void set_placement(const AudioPlacement& placement) = 0;
    // Seconds into the clip (0 when stopped).
    virtual double time() const = 0;
};

// PCM pushed as it is decoded. Only 1- or 2-channel signed 16-bit
// interleaved data at any rate; each queue() may change the format.
class AudioStream {
public:
    virtual ~AudioStream() = default;

    // Appends `frames` frames; false (nothing queued) for a bad format or size.
    virtual bool queue(const std::int16_t* interleaved, std::size_t frames, int channels, int sample_rate) = 0;
    // Seconds queued and not yet played.
    virtual double queued_seconds() const = 0;
    // Seconds played since the last flush (the audio clock).
    virtual double played_seconds() const = 0;
    // True when played_seconds follows real playback; false for the null
    // output, whose callers keep their own clock.
    virtual bool has_clock() const = 0;
    virtual void play() = 0;   // plays what is queued and keeps playing what comes
    virtual void pause() = 0;  // holds the position
    virtual void flush() = 0;  // stops, drops the queue, played_seconds back to 0
    virtual bool is_playing() const = 0;  // play() was called since the last pause/flush
    virtual void set_gain(float gain) = 0;
    virtual void set_placement(const AudioPlacement& placement) = 0;
};

class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    virtual std::unique_ptr<AudioSource> create_source() = 0;
    virtual std::unique_ptr<AudioStream> create_stream() = 0;
    virtual void set_listener(const AudioListenerPose& pose) = 0;
    // No device: everything is accepted and nothing is heard.
    virtual bool is_null() const = 0;
    // Once per frame: releases finished one-shot voices and unused buffers.
    virtual void update() {}
};

struct AudioOutputOptions {
    // Device to open; empty = the system's default.
    std::string device_name;
};

// The OpenAL output, or the null output (with one log line saying why) when
// no device or context can be opened. Never null.
std::unique_ptr<AudioOutput> open_audio_output(const AudioOutputOptions& options = {});

}  // namespace platform
