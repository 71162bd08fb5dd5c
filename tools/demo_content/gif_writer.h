// Writes an animated GIF (giflib) from palette pictures the caller draws: one
// global palette, every frame the whole canvas, looping for ever.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace demo {

struct GifPalette {
    std::vector<std::array<std::uint8_t, 3>> colors;  // at most 256
};

// Fills `indices` (width x height, top row first) with palette indices for frame `index`.
using GifFrameSource = std::function<void(int index, std::vector<std::uint8_t>& indices)>;

// `delay_cs`: each frame's display time in hundredths of a second.
// An empty string when written, else the reason.
std::string write_gif(const std::string& path, int width, int height, const GifPalette& palette, int frames,
                      int delay_cs, const GifFrameSource& draw);

}  // namespace demo
