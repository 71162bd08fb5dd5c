// A canonical RIFF/WAVE writer into memory for 16-bit PCM: a 44-byte header
// ("RIFF", "WAVE", a 16-byte "fmt " chunk, "data"), then the samples, with
// the sizes filled in when the writer is finished. Writes nothing to disk.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"
#include "platform/mp3/pcm_audio.h"

namespace platform {

class WavWriter {
public:
    // Starts a file of `channels` (1..8) at `sample_rate` (> 0).
    base::Status write_header(int channels, int sample_rate);
    // Appends interleaved samples (a whole number of frames); refused before
    // the header or past the 4 GiB a RIFF size field can hold.
    base::Status write_samples(std::span<const std::int16_t> interleaved);
    // Fills in the sizes and hands over the file's bytes; the writer is empty after.
    base::Result<std::vector<std::uint8_t>> finish();

private:
    std::vector<std::uint8_t> bytes_;
    int channels_ = 0;
    bool started_ = false;
};

// The whole of `pcm` as a WAV file.
base::Result<std::vector<std::uint8_t>> write_wav(const PcmAudio& pcm);

}  // namespace platform
