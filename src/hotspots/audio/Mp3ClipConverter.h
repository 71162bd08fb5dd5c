// MP3 bytes to a playable one-channel clip: decode to 16-bit PCM, write that
// as a WAV file in memory, read it back with WAV, and keep the first channel
// (a stereo MP3 plays its left channel only). Any failure gives no clip and
// a debug line; nothing is kept between calls.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"
#include "platform/audio/audio_clip.h"
#include "platform/mp3/pcm_audio.h"

class Mp3ClipConverter {
public:
    // The clip "testSound" (1 channel, the file's rate), or null for data the
    // decoder cannot read, a decode with no samples, or a 0 rate.
    static platform::AudioClipHandle FromMp3Data(std::span<const std::uint8_t> data);

    // The whole PCM stream, from its start, as the bytes of a WAV file.
    static base::Result<std::vector<std::uint8_t>> AudioMemStream(const platform::PcmAudio& waveStream);
};
