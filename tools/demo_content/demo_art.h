// The demo's pictures and sounds, all drawn or computed here: hotspot icons,
// gallery and answer pictures, an animated GIF, the map, story thumbnails,
// the tunes of the MP3 clips and the sound tracks of the videos. Files come
// back as bytes; nothing is read from anywhere.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "media_writer.h"
#include "panorama.h"

namespace demo {

// A 128 x 128 PNG icon: a white frame, `color` inside, `label` in block letters.
std::string icon_png(const std::string& label, Rgb color);

// A `width` x `height` PNG picture: a sky and a ground in two colours, a sun
// or moon, and `label` across it.
std::string picture_png(int width, int height, const std::string& label, Rgb sky, Rgb ground);

// An animated GIF of `width` x `height`: a ball going round a frame in
// `frames` steps, `label` under it. `scratch_path` is a file name it may use.
std::string bouncing_gif(const std::string& scratch_path, int width, int height, int frames, const std::string& label);

// The panorama of a scene as a PNG of `width` x width / 2.
std::string panorama_png(int width, const std::string& title, Rgb sky, Rgb floor);

// A 320 x 180 story thumbnail: the scene's colours with the story's title.
std::string thumbnail_png(const std::string& title, Rgb sky, Rgb floor);

// A map picture with a numbered marker at each (lng, lat) of the map's
// 125 x 100 units.
struct MapMarker {
    int number;
    double lng, lat;
    std::string name;
};
std::string map_png(const std::vector<MapMarker>& markers);

// Sounds, stereo, -1..1.
float tune(int channel, double seconds);       // a soft four-note arpeggio, 8 s, loops cleanly
float chime(int channel, double seconds);      // a bell that rings once and fades in 2 s
float birdsong(int channel, double seconds);   // chirps
float ticks(int channel, double seconds);      // a beep at every whole second
float scene_track(int channel, double seconds);  // a slow two-chord drone for scene videos

// Reads back a file this tool wrote: bytes, or an empty string.
std::string file_bytes(const std::string& path);

// Writes a picture drawn into a temporary file by `write` and returns its bytes.
std::string bytes_of(const std::string& scratch_path, const std::function<std::string(const std::string&)>& write);

}  // namespace demo
