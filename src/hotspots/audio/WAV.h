// A read-only parse of an in-memory RIFF/WAVE image of 16-bit PCM, as the
// MP3 clip conversion reads its own writer's output: the channel count and
// rate from the fixed header offsets, the samples from the "data" chunk to
// the end of the file. Every read is bounds-checked: a short header, a
// missing "data" chunk or a chunk size past the end fails the parse.
// Bits per sample are not read: only 16-bit PCM (our writer's) is expected.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"

class WAV {
public:
    // Parses `wav`; ok() says whether it could be read.
    explicit WAV(std::span<const std::uint8_t> wav);

    std::vector<float> LeftChannel;                  // samples of the first channel, -1 to just under 1
    std::optional<std::vector<float>> RightChannel;  // the second channel; none unless exactly 2 channels
    int ChannelCount = 0;                            // byte 22 of the header
    int SampleCount = 0;                             // samples per channel
    int Frequency = 0;                               // samples per second

    bool ok() const { return !error_.has_value(); }
    const std::optional<base::Error>& error() const { return error_; }

    // "[WAV: LeftChannel=float[N], RightChannel=float[N] or none, ChannelCount=c, SampleCount=n, Frequency=f]"
    std::string ToString() const;

    // The signed 16-bit value (secondByte high, firstByte low) / 32768.
    static float bytesToFloat(std::uint8_t firstByte, std::uint8_t secondByte);
    // 4 bytes from `offset`, little-endian, as a signed int; 0 when they are
    // not all inside `bytes`.
    static int bytesToInt(std::span<const std::uint8_t> bytes, std::size_t offset);

private:
    std::optional<base::Error> error_;
};
