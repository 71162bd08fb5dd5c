// Painted here rather than read from files: the icons are the player's own,
// and a story without icons still shows what each hotspot is.
#include "app/hotspot_icons.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace app {

namespace {

// Edge length in pixels of the square tile; the letter scales in paint() are chosen to fit it.
constexpr int kSize = 64;

// 5 x 7 glyphs, top row first, '#' lit.
struct Glyph {
    // Matched exactly, so lower case is not found. The table holds just the characters that the
    // words in kLooks use; a new word with another character needs its glyph added, or paint()
    // leaves a gap there.
    char letter;
    // Each row must be five characters long, because paint() reads columns 0 to 4 without checking
    // the length.
    std::array<std::string_view, 7> rows;
};

constexpr Glyph kGlyphs[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'?', {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."}},
};

const Glyph* glyph_of(char letter) {
    for (const Glyph& glyph : kGlyphs)
        if (glyph.letter == letter) return &glyph;
    // Null tells paint() to skip the character; the ones after it keep their places.
    return nullptr;
}

// The word drawn on a tile and the tile's background colour; frame and letters are white for each
// icon.
struct IconLook {
    std::string_view word;
    std::uint8_t r, g, b;
};

// By default icon index: TRANSITION, INFO_TXT_ONLY, URL, BG_AUDIO,
// SPATIAL_AUDIO, QUESTION, IMAGE, VIDEO, H5P, VIDEO_STOP_AUTO_PLAY, INFO, FINISH.
constexpr IconLook kLooks[12] = {
    {"GO", 235, 125, 35},  {"TXT", 45, 110, 225}, {"WEB", 110, 115, 125}, {"BGM", 40, 160, 90},
    {"SND", 40, 160, 90},  {"?", 130, 70, 200},   {"IMG", 30, 150, 150},  {"VID", 215, 55, 55},
    {"H5P", 205, 160, 30}, {"PLAY", 40, 160, 90}, {"I", 45, 110, 225},    {"END", 215, 55, 55},
};

void put(engine::Texture& t, int x, int top_row, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // Drawing outside the texture is dropped, so callers need not clip, and a negative coordinate
    // never reaches the index calculation.
    if (x < 0 || top_row < 0 || x >= t.width || top_row >= t.height) return;
    // In a 64-pixel-high texture, top row 0 is stored as row 63 and top row 63 as row 0.
    const int row = t.height - 1 - top_row;  // the texture's rows run bottom-up
    std::uint8_t* px = &t.pixels[(static_cast<std::size_t>(row) * t.width + x) * 4];
    px[0] = r;
    px[1] = g;
    px[2] = b;
    px[3] = 255;
}

engine::TextureHandle paint(const IconLook& look, int index) {
    auto texture = std::make_shared<engine::Texture>();
    texture->name = "default hotspot icon " + std::to_string(index);
    texture->width = kSize;
    texture->height = kSize;
    // Four bytes per pixel. The loop below then covers the whole tile through put(), which sets
    // alpha to 255, so the finished icon is opaque.
    texture->pixels.assign(static_cast<std::size_t>(kSize) * kSize * 4, 0);
    // A tile with a thin white frame.
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const bool frame = x < 3 || y < 3 || x >= kSize - 3 || y >= kSize - 3;
            if (frame)
                put(*texture, x, y, 255, 255, 255);
            else
                put(*texture, x, y, look.r, look.g, look.b);
        }
    // The word, as large as fits, in the middle.
    const int letters = static_cast<int>(look.word.size());
    // Three letters at scale 4 would be 68 pixels wide, more than the tile, so they get 3. Words
    // longer than four letters stay at 2; from six letters on (70 pixels) the ends would be cut
    // off.
    const int scale = letters <= 1 ? 6 : letters == 2 ? 4 : letters == 3 ? 3 : 2;
    // A letter takes five columns plus one of spacing, and the last needs no spacing. "TXT" is (3
    // * 6 - 1) * 3 = 51 pixels wide, which puts left at 6 and top at 21.
    const int width = (letters * 6 - 1) * scale;
    const int left = (kSize - width) / 2;
    const int top = (kSize - 7 * scale) / 2;
    for (int i = 0; i < letters; ++i) {
        const Glyph* glyph = glyph_of(look.word[static_cast<std::size_t>(i)]);
        if (!glyph) continue;
        for (int gy = 0; gy < 7; ++gy)
            for (int gx = 0; gx < 5; ++gx) {
                if (glyph->rows[static_cast<std::size_t>(gy)][static_cast<std::size_t>(gx)] != '#') continue;
                // One lit glyph cell becomes a square of scale by scale pixels.
                for (int sy = 0; sy < scale; ++sy)
                    for (int sx = 0; sx < scale; ++sx)
                        put(*texture, left + (i * 6 + gx) * scale + sx, top + gy * scale + sy, 255, 255, 255);
            }
    }
    return texture;
}

}  // namespace

// The position in the result is the icon index, so the order of kLooks must not change. Each call
// paints new textures; keep the result rather than calling again.
std::vector<engine::SpriteHandle> default_hotspot_icons() {
    std::vector<engine::SpriteHandle> icons;
    for (int i = 0; i < 12; ++i) icons.push_back(engine::make_sprite(paint(kLooks[i], i)));
    return icons;
}

}  // namespace app
