// libFuzzer target: MP3 decoding and the MP3-to-clip conversion on arbitrary
// bytes, with a small output cap so each run stays in the fuzzer's memory.
#include <cstddef>
#include <cstdint>
#include <span>

#include "hotspots/audio/Mp3ClipConverter.h"
#include "platform/mp3/mp3_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    platform::Mp3Limits limits;
    limits.max_output_frames = 48000 * 20;
    auto pcm = platform::decode_mp3(bytes, limits);
    if (pcm.ok() && pcm->samples.size() % static_cast<std::size_t>(pcm->channels) != 0) __builtin_trap();
    if (size < 64 * 1024) (void)Mp3ClipConverter::FromMp3Data(bytes);
    return 0;
}
