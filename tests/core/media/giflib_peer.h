// The second decoder the tests and the benchmark compare against: Debian's
// giflib (DGifSlurp) for parsing, LZW and de-interlacing, and a composer of
// our own with the viewer's frame rules (one frame per image with its control
// block; keep/background/previous disposals; alpha 0 for transparent and
// unresolvable indexes). Test and benchmark code only.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace gif_test {

struct PeerFrames {
    int width = 0;
    int height = 0;
    // RGBA, top row first, one full canvas per frame.
    std::vector<std::vector<uint8_t>> frames;
    std::vector<int> delays;  // hundredths of a second, as stored
};

// nullopt when giflib refuses the file.
std::optional<PeerFrames> giflib_frames(const std::vector<uint8_t>& bytes);

}  // namespace gif_test
