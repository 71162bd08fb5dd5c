// Writes a short H.264 video with an AAC tone track from RGB pictures the
// caller draws, for the demo story. The FFmpeg calls stay in the .cpp.
#pragma once

#include <functional>
#include <string>

#include "platform/image/texture.h"

namespace demo {

struct DemoVideo {
    int width = 1024;  // even
    int height = 512;  // even
    int fps = 30;
    int frames = 120;
    double tone_hz = 440.0;
};

// Draws picture `index` into `rgb` (width x height, RGB8, rows bottom-up).
using PictureSource = std::function<void(int index, platform::Texture& rgb)>;

// An empty string when written, else the reason.
std::string write_demo_video(const std::string& path, const DemoVideo& video, const PictureSource& draw);

}  // namespace demo
