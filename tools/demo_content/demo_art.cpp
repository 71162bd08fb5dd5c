// Pictures through the platform's PNG encoder, GIFs through giflib, sounds as
// sums of sines with envelopes. Every picture keeps the block letters of
// panorama.h, so the text on it reads the same in every resolution.
#include "demo_art.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "gif_writer.h"
#include "platform/image/image_codec.h"

namespace demo {

namespace {

// Draws pixels and computes samples for the demo's media, and returns pictures as encoded bytes.
// PNG functions paint a canvas with rectangles, discs and block letters and encode it in memory.
// Formats whose writers want a file go through bytes_of, which runs the writer on a scratch path,
// reads the result and deletes it. The sound functions hold no state: they give one sample for a
// channel and a time in seconds, so an encoder can ask for any moment.
constexpr double kPi = 3.14159265358979323846;

// An encoder failure comes back as an empty string, without a message.
std::string png_of(const platform::Texture& image) {
    auto bytes = platform::encode_png(image);
    if (!bytes.ok()) return {};
    return std::string(reinterpret_cast<const char*>(bytes.value().data()), bytes.value().size());
}

platform::Texture canvas(int width, int height) {
    auto image = platform::Texture::create(width, height, platform::PixelFormat::Rgb8);
    return std::move(image.value());
}

// One strip per row, its half width taken from the circle equation: for r = 10 and y = 6 it is
// sqrt(64) = 8, so the strip runs from cx - 8 to cx + 8. As |y| stays within r, the root gets no
// negative value.
void disc(platform::Texture& image, int cx, int cy, int r, Rgb color) {
    for (int y = -r; y <= r; ++y) {
        const int half = static_cast<int>(std::sqrt(static_cast<double>(r * r - y * y)));
        fill_rect(image, cx - half, cy + y, cx + half + 1, cy + y + 1, color);
    }
}

double note(double hz, double t) { return std::sin(2.0 * kPi * hz * t); }

}  // namespace

std::string icon_png(const std::string& label, Rgb color) {
    platform::Texture icon = canvas(128, 128);
    fill_rect(icon, 0, 0, 128, 128, Rgb{255, 255, 255});
    fill_rect(icon, 8, 8, 120, 120, color);
    // Longer labels get smaller blocks to stay inside the 112 pixel field. At 6 blocks a letter,
    // "GO" takes 2 * 6 * 8 = 96 pixels and "PLAY" 4 * 6 * 4 = 96; five letters would need 120.
    const int scale = label.size() <= 2 ? 8 : label.size() == 3 ? 5 : 4;
    draw_text(icon, label, 64, 64, scale, Rgb{255, 255, 255});
    return png_of(icon);
}

std::string picture_png(int width, int height, const std::string& label, Rgb sky, Rgb ground) {
    platform::Texture image = canvas(width, height);
    fill_rect(image, 0, 0, width, height * 3 / 5, sky);
    fill_rect(image, 0, height * 3 / 5, width, height, ground);
    disc(image, width * 3 / 4, height / 4, height / 8, Rgb{255, 230, 120});
    // Letters are 7 blocks high, centred at four fifths down: at most 2/35 of
    // the height per block keeps them inside the picture.
    const int scale = std::max(2, std::min({height / 12, 2 * height / 35, width / (6 * static_cast<int>(label.size()) + 6)}));
    // For "THREE" at 480 x 300 the three limits are 25, 17 and 13, so the width decides: letters
    // 91 pixels high, centred at 240, end near 285.
    draw_text(image, label, width / 2, height * 4 / 5, scale, Rgb{255, 255, 255});
    return png_of(image);
}

std::string bouncing_gif(const std::string& scratch_path, int width, int height, int frames, const std::string& label) {
    GifPalette palette;
    // The order matters, since the drawing below writes indexes: 0 background, 1 ball, 2 label, 3
    // frame.
    palette.colors = {{30, 40, 70}, {255, 200, 40}, {255, 255, 255}, {90, 160, 230}};
    // The label as a mask, drawn once in block letters.
    platform::Texture letters = canvas(width, height);
    draw_text(letters, label, width / 2, height * 5 / 6, std::max(2, height / 20), Rgb{255, 255, 255});
    return bytes_of(scratch_path, [&](const std::string& path) {
      return write_gif(path, width, height, palette, frames, 10, [&](int index, std::vector<std::uint8_t>& px) {
        // The last frame stops one step short of the full circle, so the repeat goes on evenly: 12
        // frames are 30 degrees apart and end at 330.
        const double angle = 2.0 * kPi * index / frames;
        const int cx = width / 2 + static_cast<int>(std::lround(std::cos(angle) * width / 3));
        // The orbit keeps the ball inside the border: at 160 x 100 its top is 40 - 25 - 10 = 5,
        // just below the 4 border rows.
        const int cy = height * 2 / 5 + static_cast<int>(std::lround(std::sin(angle) * height / 4));
        const int r = std::max(4, height / 10);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint8_t& p = px[static_cast<std::size_t>(y) * width + x];
                // Later tests win, so the label covers the ball and the ball covers the border. A
                // pixel that meets no test keeps the value the buffer came with.
                if (x < 4 || y < 4 || x >= width - 4 || y >= height - 4) p = 3;
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) p = 1;
                // The mask is read with its rows reversed, GIF row 0 from mask row height - 1;
                // without this the label would stand on its head.
                if (letters.get_pixel(x, height - 1 - y).r > 128) p = 2;
            }
      });
    });
}

std::string panorama_png(int width, const std::string& title, Rgb sky, Rgb floor) {
    platform::Texture image = canvas(width, width / 2);
    draw_panorama(image, title, sky, floor);
    return png_of(image);
}

std::string thumbnail_png(const std::string& title, Rgb sky, Rgb floor) {
    platform::Texture image = canvas(320, 180);
    fill_rect(image, 0, 0, 320, 110, sky);
    fill_rect(image, 0, 110, 320, 180, floor);
    // A yellow line, 4 pixels thick, over the seam between the two colours at row 110.
    fill_rect(image, 0, 108, 320, 112, Rgb{255, 220, 0});
    const int scale = std::max(2, std::min(5, 300 / (6 * static_cast<int>(title.size()) + 6)));
    draw_text(image, title, 160, 60, scale, Rgb{255, 255, 255});
    return png_of(image);
}

std::string map_png(const std::vector<MapMarker>& markers) {
    // 1000 x 800: the 125 x 100 pin units, 8 pixels each, the pins' origin at the bottom left.
    platform::Texture map = canvas(1000, 800);
    fill_rect(map, 0, 0, 1000, 800, Rgb{40, 60, 40});
    for (int k = 1; k < 5; ++k) fill_rect(map, k * 200 - 1, 0, k * 200 + 1, 800, Rgb{60, 85, 60});
    for (int k = 1; k < 4; ++k) fill_rect(map, 0, k * 200 - 1, 1000, k * 200 + 1, Rgb{60, 85, 60});
    for (const MapMarker& m : markers) {
        // Latitude grows upwards and pixel rows downwards, hence the subtraction: a pin at lng 20,
        // lat 70 lands at x = 160, y = 240.
        const int x = static_cast<int>(m.lng * 8.0);
        const int y = 800 - static_cast<int>(m.lat * 8.0);
        fill_rect(map, x - 30, y - 30, x + 30, y + 30, Rgb{230, 230, 230});
        draw_text(map, std::to_string(m.number), x, y, 6, Rgb{20, 20, 20});
        draw_text(map, m.name, x, y + 60, 3, Rgb{255, 255, 255});
    }
    return png_of(map);
}

float tune(int channel, double t) {
    // C, E, G, C, half a second each, twice a bar; each note fades as it plays.
    static const double kNotes[] = {261.63, 329.63, 392.00, 523.25};
    // At t = 1.25 the step is 2.5: note 2, the G, halfway through.
    const double step = std::fmod(t, 2.0) / 0.5;
    const int index = static_cast<int>(step) % 4;
    const double within = step - std::floor(step);
    // The rise over the first 2 % of a note, 10 ms, avoids a click at its start; by its end the
    // note has faded to about 5 %.
    const double envelope = std::exp(-3.0 * within) * std::min(1.0, within * 50.0);
    // The notes wander from channel 0 to the other one: the first has weights 1.0 and 0.7, the
    // last 0.7 and 1.0.
    const double pan = channel == 0 ? 1.0 - 0.3 * index / 3.0 : 0.7 + 0.3 * index / 3.0;
    return static_cast<float>(0.25 * envelope * pan * (note(kNotes[index], t) + 0.3 * note(2 * kNotes[index], t)));
}

float chime(int channel, double t) {
    // A 5 ms rise, then a decay to under 1 % after 2 seconds, the length the clip is cut to.
    const double envelope = std::exp(-2.5 * t) * std::min(1.0, t * 200.0);
    const double v = note(880.0, t) + 0.5 * note(1320.0, t) + 0.25 * note(2217.0, t);
    return static_cast<float>((channel == 0 ? 0.35 : 0.3) * envelope * v);
}

float birdsong(int channel, double t) {
    // One chirp of 0.25 s in each 0.7 s, the rest silence. The half sine below is zero at both
    // ends of the chirp.
    const double within = std::fmod(t, 0.7);
    if (within > 0.25) return 0.0f;
    const double hz = 2500.0 + 1500.0 * within / 0.25;
    const double envelope = std::sin(kPi * within / 0.25);
    return static_cast<float>((channel == 0 ? 0.3 : 0.2) * envelope * note(hz, t));
}

float ticks(int channel, double t) {
    const double within = t - std::floor(t);
    if (within > 0.15) return 0.0f;
    (void)channel;
    return static_cast<float>(0.4 * std::sin(kPi * within / 0.15) * note(660.0, t));
}

float scene_track(int channel, double t) {
    const bool second = std::fmod(t, 4.0) >= 2.0;
    // The chord may change abruptly: after 2 seconds the partials of both roots have made whole
    // numbers of cycles (220 * 2 = 440, 196 * 2 = 392), so the wave is at zero there.
    const double root = second ? 196.0 : 220.0;
    const double v = note(root, t) + 0.6 * note(root * 1.5, t) + 0.4 * note(root * 2.0, t);
    const double swell = 0.7 + 0.3 * std::sin(2.0 * kPi * t / 4.0 + (channel == 0 ? 0.0 : kPi / 2));
    return static_cast<float>(0.12 * swell * v);
}

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// `write` returns an empty string on success. On failure its reason goes to stderr and the caller
// sees no bytes, so a caller that cares must test for an empty result.
std::string bytes_of(const std::string& scratch_path, const std::function<std::string(const std::string&)>& write) {
    const std::string failed = write(scratch_path);
    std::string bytes = failed.empty() ? file_bytes(scratch_path) : std::string();
    std::remove(scratch_path.c_str());
    if (!failed.empty()) std::fprintf(stderr, "make_demo_content: %s: %s\n", scratch_path.c_str(), failed.c_str());
    return bytes;
}

}  // namespace demo
