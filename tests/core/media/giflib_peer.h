// The second decoder the tests and the benchmark compare against: Debian's
// giflib (DGifSlurp) for parsing, LZW and de-interlacing, and a plain
// composer of GIF89a's rules written apart from the viewer's (one frame per
// image with its control block; transparent and unresolvable indexes leave
// the canvas alone; disposal acts on the image's own rectangle after its
// frame: 2 clears it to the background colour, 3 puts back the whole canvas
// as it was before the image, the rest leave the canvas). Test and benchmark
// code only.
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
