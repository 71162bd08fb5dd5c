// Writes the demo's media through libavformat / libavcodec: short H.264
// videos with an AAC sound track from RGB pictures the caller draws, and MP3
// clips (libmp3lame) from samples the caller computes. The FFmpeg calls stay
// in the .cpp; nothing here reads a file.
#pragma once

#include <functional>
#include <string>

#include "platform/image/texture.h"

namespace demo {

// One sample of channel 0 (left) or 1 (right) at `seconds`, in -1..1.
using SoundSource = std::function<float(int channel, double seconds)>;

// Draws picture `index` into `rgb` (width x height, RGB8, rows bottom-up).
using PictureSource = std::function<void(int index, platform::Texture& rgb)>;

struct DemoVideo {
    int width = 1024;  // even
    int height = 512;  // even
    int fps = 24;
    int frames = 96;
    SoundSource sound;  // stereo; silence when empty
};

// An empty string when written, else the reason.
std::string write_demo_video(const std::string& path, const DemoVideo& video, const PictureSource& draw);

// A stereo 44.1 kHz MP3 of `seconds` length at 128 kbit/s.
std::string write_demo_mp3(const std::string& path, double seconds, const SoundSource& sound);

}  // namespace demo
