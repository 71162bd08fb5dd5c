// Signed 16-bit PCM with its format: what the MP3 decoder yields and what the
// WAV writer takes.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

struct PcmAudio {
    int channels = 0;     // 1 or 2 from the decoder
    int sample_rate = 0;  // samples per second per channel
    std::vector<std::int16_t> samples;  // interleaved, frames * channels values

    std::size_t frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
};

}  // namespace platform
