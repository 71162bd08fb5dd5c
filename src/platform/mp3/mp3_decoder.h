// MP3 (MPEG-1/2/2.5 layer III, and layers I/II) decoding from memory into
// 16-bit PCM at the stream's own rate and channel count, over libmpg123.
// The data comes from stories, so it is bounded: the decoded length is capped
// before it is allocated and a stream whose format changes part-way is refused.
#pragma once

#include <cstdint>
#include <span>

#include "base/result.h"
#include "platform/mp3/pcm_audio.h"

namespace platform {

struct Mp3Limits {
    std::size_t max_input_bytes = std::size_t{256} * 1024 * 1024;
    std::size_t max_output_frames = std::size_t{48000} * 60 * 30;  // 30 min at 48 kHz
};

// Malformed for data with no decodable frame (empty, random, another format),
// TooLarge past a limit, Unsupported for a format change inside the stream.
// Encoder delay and padding are removed (gapless), so the frame count is the
// encoder's input length when the file records it.
base::Result<PcmAudio> decode_mp3(std::span<const std::uint8_t> data, const Mp3Limits& limits = {});

}  // namespace platform
