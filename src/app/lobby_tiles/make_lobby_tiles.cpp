// Build-time generator of the lobby's 128 built-in sphere tiles
// "MainMenuBG/high_<n>.png": a calm sky over a floor, as one equirectangular
// panorama cut into the 16 x 8 tiles the band shader shows, with the four
// directions marked by letters over the horizon (N ahead, E right, S behind,
// W left). Usage: make_lobby_tiles OUTPUT_FOLDER [TILE_SIZE].
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>

#include "core/player/ZarnMeshSplitter.h"
#include "platform/files/file_system.h"
#include "platform/image/image_codec.h"

namespace {

struct Rgb {
    float r, g, b;
};

Rgb mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// 5 x 7 letters, top row first.
using Glyph = std::array<const char*, 7>;
constexpr Glyph kN = {"10001", "11001", "10101", "10011", "10001", "10001", "10001"};
constexpr Glyph kE = {"11111", "10000", "10000", "11110", "10000", "10000", "11111"};
constexpr Glyph kS = {"01111", "10000", "10000", "01110", "00001", "00001", "11110"};
constexpr Glyph kW = {"10001", "10001", "10001", "10101", "10101", "10101", "01010"};

struct Mark {
    float longitude;  // degrees; 0 is straight ahead (+z), 90 to the right
    const Glyph* glyph;
};
constexpr std::array<Mark, 4> kMarks = {{{0.0f, &kN}, {90.0f, &kE}, {180.0f, &kS}, {-90.0f, &kW}}};

constexpr float kCell = 1.6f;          // degrees a glyph cell
constexpr float kLetterCentre = 9.0f;  // degrees above the horizon

// Whether (longitude, latitude) in degrees falls on a lit cell of a letter;
// `shadow` moves the test down and right by a fraction of a cell.
bool on_letter(float longitude, float latitude, float shadow) {
    for (const Mark& mark : kMarks) {
        float dx = std::remainder(longitude - mark.longitude - shadow, 360.0f);
        float dy = latitude - kLetterCentre + shadow;
        int column = static_cast<int>(std::floor(dx / kCell + 2.5f));
        int row_from_bottom = static_cast<int>(std::floor(dy / kCell + 3.5f));
        if (column < 0 || column > 4 || row_from_bottom < 0 || row_from_bottom > 6) continue;
        if ((*mark.glyph)[static_cast<std::size_t>(6 - row_from_bottom)][column] == '1') return true;
    }
    return false;
}

Rgb panorama(float longitude, float latitude) {
    const Rgb horizon_sky{0.83f, 0.88f, 0.93f}, zenith{0.24f, 0.43f, 0.72f};
    const Rgb horizon_floor{0.58f, 0.55f, 0.50f}, nadir{0.30f, 0.29f, 0.27f};
    float rad = latitude * std::numbers::pi_v<float> / 180.0f;
    Rgb c = latitude >= 0.0f ? mix(horizon_sky, zenith, std::pow(std::sin(rad), 0.6f))
                             : mix(horizon_floor, nadir, std::pow(-std::sin(rad), 0.8f));
    if (latitude < 0.0f) {
        // Faint rays on the floor towards the four directions and between them.
        float spoke = std::fabs(std::remainder(longitude, 45.0f));
        if (spoke < 0.35f) c = mix(c, Rgb{0.40f, 0.38f, 0.35f}, 0.5f);
    }
    if (std::fabs(latitude) < 0.25f) c = mix(c, Rgb{0.45f, 0.47f, 0.50f}, 0.6f);  // the horizon line
    // Small ticks on the horizon under each letter.
    for (const Mark& mark : kMarks)
        if (std::fabs(std::remainder(longitude - mark.longitude, 360.0f)) < 0.4f && latitude > 0.0f && latitude < 3.0f)
            c = Rgb{0.96f, 0.96f, 0.98f};
    if (on_letter(longitude, latitude, 0.0f))
        c = Rgb{0.98f, 0.98f, 1.0f};
    else if (on_letter(longitude, latitude, 0.25f))
        c = mix(c, Rgb{0.15f, 0.20f, 0.30f}, 0.5f);
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_lobby_tiles OUTPUT_FOLDER [TILE_SIZE]\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/MainMenuBG";
    const int tile = argc > 2 ? std::clamp(std::atoi(argv[2]), 8, 1024) : 128;
    if (base::Status made = platform::create_directories(folder); !made.ok()) {
        std::fprintf(stderr, "make_lobby_tiles: %s\n", made.error().describe().c_str());
        return 1;
    }
    const float width = static_cast<float>(tile * player::kTilesPerBand);
    const float height = static_cast<float>(tile * player::kBands);
    for (int n = 0; n < player::kBands * player::kTilesPerBand; ++n) {
        const int band = player::band_of_tile(n), position = player::position_of_tile(n);
        base::Result<platform::Texture> image = platform::Texture::create(tile, tile, platform::PixelFormat::Rgb8);
        if (!image.ok()) return 1;
        for (int y = 0; y < tile; ++y) {
            for (int x = 0; x < tile; ++x) {
                // The panorama's texel centre: u across the bands' 16 tiles, v up the 8 bands.
                float u = (static_cast<float>(position * tile + x) + 0.5f) / width;
                float v = (static_cast<float>(band * tile + y) + 0.5f) / height;
                Rgb c = panorama((u - 0.5f) * 360.0f, (v - 0.5f) * 180.0f);
                image->set_pixel(x, y, {static_cast<uint8_t>(std::lround(c.r * 255.0f)),
                                        static_cast<uint8_t>(std::lround(c.g * 255.0f)),
                                        static_cast<uint8_t>(std::lround(c.b * 255.0f)), 255});
            }
        }
        base::Result<std::vector<uint8_t>> png = platform::encode_png(*image);
        const std::string path = folder + "/high_" + std::to_string(n) + ".png";
        if (!png.ok() || !platform::write_bytes_atomic(path, *png).ok()) {
            std::fprintf(stderr, "make_lobby_tiles: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
