// libFuzzer target: the WAV reader on arbitrary bytes. A crash, a hang or a
// sanitizer report is a bug; a parse error is the usual outcome.
#include <cstddef>
#include <cstdint>
#include <span>

#include "hotspots/audio/WAV.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WAV wav(std::span<const std::uint8_t>(data, size));
    if (!wav.ok()) return 0;
    // Every sample the parse claims must be there.
    volatile float sum = 0.0f;
    for (int i = 0; i < wav.SampleCount; ++i) {
        sum = sum + wav.LeftChannel[static_cast<std::size_t>(i)];
        if (wav.RightChannel) sum = sum + (*wav.RightChannel)[static_cast<std::size_t>(i)];
    }
    (void)wav.ToString();
    return 0;
}
