// A decoded, non-streamed sound held in memory: float samples in -1..1,
// interleaved by channel. Clips are shared read-only once made; the audio
// output turns them into its own buffers. Making one from untrusted sizes goes
// through make_audio_clip, which refuses what cannot be played.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"

namespace platform {

struct AudioClip {
    std::string name;
    int channels = 1;       // 1 or 2
    int frequency = 44100;  // samples per second per channel, > 0
    std::vector<float> samples;  // frames * channels values, interleaved

    std::int64_t frames() const { return channels > 0 ? static_cast<std::int64_t>(samples.size()) / channels : 0; }
    // Seconds; 0 for an empty clip.
    double length() const { return frequency > 0 ? static_cast<double>(frames()) / frequency : 0.0; }
};
using AudioClipHandle = std::shared_ptr<const AudioClip>;

// Highest rate and longest clip accepted (a clip is held whole in memory).
inline constexpr int kMaxAudioFrequency = 384000;
inline constexpr std::int64_t kMaxAudioClipFrames = std::int64_t{48000} * 60 * 30;  // 30 min at 48 kHz

// A clip of `channels` (1 or 2) and `frequency` from interleaved samples.
// Refused: no samples, a channel count other than 1 or 2, a rate of 0 or
// above kMaxAudioFrequency, a sample count that is not a whole number of
// frames, or more than kMaxAudioClipFrames frames.
base::Result<AudioClipHandle> make_audio_clip(std::string name, int channels, int frequency,
                                              std::vector<float> samples);

}  // namespace platform
