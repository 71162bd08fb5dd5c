// Small media files the tests make at run time with libavcodec's encoders
// (no file is taken from anywhere): videos whose frame i is a flat grey of a
// known level, optionally with a sine sound track, and MP3 files of tones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

struct TestVideo {
    int width = 64;
    int height = 32;
    int fps = 10;
    int frames = 20;
    std::string codec = "mpeg4";  // "mpeg4", "libx264", "mjpeg"
    bool audio = false;           // a 440 Hz AAC track as long as the video
    int key_interval = 5;         // frames between key frames (a seek decodes from the previous one)
    // Instead of flat greys: a moving pattern with grain, so a decoder has
    // real work (for benchmarks; frame_index_from_grey does not apply).
    bool textured = false;
    // The encoder's pixel format ("yuv444p", "yuv422p", ...); empty = the
    // codec's usual 4:2:0.
    std::string pixel_format;
};

// Luma of frame i: 20 + 10 * (i % 22); the decoded RGB value is about
// (luma - 16) * 255 / 219 (limited range).
int frame_luma(int index);
// The frame index a decoded grey value stands for (nearest level).
int frame_index_from_grey(int red);
// The frame index a decoded luma sample stands for (nearest level).
int frame_index_from_luma(int luma);

// Writes `video` to `path` (the container from its extension: .mp4, .mkv,
// .avi); an empty string when done, else the reason.
std::string write_test_video(const std::string& path, const TestVideo& video);

struct TestTone {
    int sample_rate = 44100;
    int channels = 1;
    double seconds = 0.5;
    double left_hz = 440.0;   // 0 = silence in that channel
    double right_hz = 440.0;  // used for 2 channels
    int bitrate = 64000;
    bool id3_title = false;   // an ID3v2 tag with a title in front
};

// MP3 bytes of a tone, through the libmp3lame encoder and the mp3 muxer
// (which writes the gapless header); empty on failure.
std::vector<std::uint8_t> make_mp3(const TestTone& tone, const std::string& scratch_path);

std::vector<std::uint8_t> read_bytes(const std::string& path);
void write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace test_support
