// TextEngine: turns a UTF-8 text, a font style and a box into glyph quads -
// shaped by HarfBuzz (any script the font has, kerning, ligatures), broken
// into lines at the box's width, aligned in the box - with texture coordinates
// into one shared glyph atlas. Each layout is cached: asking again for the
// same text, font, size and box reuses the shaping. It knows nothing of
// widgets or canvases (render/ui does) and never touches GL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/resources.h"
#include "engine/vec.h"
#include "engine/widgets.h"
#include "render/text/font_registry.h"

namespace render {

struct TextStyle {
    engine::FontHandle font;  // null: the default family
    engine::FontStyle font_style = engine::FontStyle::Normal;
    float font_size = 14.0f;    // em size in layout units; <= 0 draws nothing
    float line_spacing = 1.0f;  // multiplies the font's line height
};

struct TextBox {
    float width = 0.0f;   // layout units; lines break here when `wrap` is set and width > 0
    float height = 0.0f;  // layout units; text may run past it (it is only used to align)
    engine::TextAnchor alignment = engine::TextAnchor::UpperLeft;
    bool wrap = true;
};

struct GlyphQuad {
    engine::Rect rect;  // layout units, from the box's lower-left corner, y up
    engine::Rect uv;    // atlas texture coordinates, (0, 0) lower-left
};

struct TextLayout {
    std::vector<GlyphQuad> quads;  // visible glyphs in line order (spaces have none)
    // The same glyphs as one picture in the label atlas, drawn as one quad a
    // band of lines (rows of ink no other band has), whose uv point into
    // TextEngine::label_texture(); empty when the text has no picture (see
    // TextEngine::label). Drawn instead of `quads` they give the same
    // pixels, but for the half texel past a glyph's edge that bilinear
    // sampling spreads at a fractional position: a glyph quad cuts it off,
    // a band keeps it.
    std::vector<GlyphQuad> picture;
    int glyph_count = 0;           // shaped glyphs, spaces included
    int line_count = 0;
    engine::Vec2 size;             // widest line (trailing spaces left out) x height of all lines
};

class TextEngine {
public:
    explicit TextEngine(const FontRegistry& fonts);
    ~TextEngine();
    TextEngine(const TextEngine&) = delete;
    TextEngine& operator=(const TextEngine&) = delete;

    // The laid-out text. Glyphs are rasterised at font_size * raster_scale
    // pixels (the canvas scale of an overlay; 1 in the world), clamped to
    // 1..kMaxPixelSize, and placed in layout units. The reference stays valid
    // until end_frame() drops the entry. Empty text, a text above
    // kMaxTextBytes, an unusable font or a size <= 0 give an empty layout.
    const TextLayout& layout(std::string_view text, const TextStyle& style, const TextBox& box,
                             float raster_scale = 1.0f);

    // layout(), and for a text asked for unchanged over the last
    // kStillFrames frames, its picture: its glyphs composed once into the
    // label atlas, kept while the layout is and the atlas does not start
    // over. A text that changes more often (a field being typed in, a
    // counter) keeps its glyph quads and takes no room there, nor does a
    // text the fixed-size atlas has no room for or one whose glyphs' ink
    // overlaps (which, blended one glyph at a time, looks different). Ask
    // this for what is drawn, layout() for what is only measured.
    const TextLayout& label(std::string_view text, const TextStyle& style, const TextBox& box,
                            float raster_scale = 1.0f);

    // The advance of one character in layout units at the style's size (no
    // kerning); 0 when the font lacks it.
    float advance(const TextStyle& style, char32_t codepoint);
    // The size a text needs, broken at max_width (0: no breaking).
    engine::Vec2 measure(std::string_view text, const TextStyle& style, float max_width = 0.0f);

    // The glyph atlas every quad's uv points into (RGBA8, white, coverage in
    // alpha; its revision rises when it changes).
    const engine::TextureHandle& atlas_texture() const;
    // The label atlas every picture quad's uv points into (RGBA8, white,
    // coverage in alpha, a fixed size).
    const engine::TextureHandle& label_texture() const;
    // How many pictures were composed since construction.
    std::uint64_t picture_count() const;
    // How many layouts were shaped since construction (cache misses).
    std::uint64_t shape_count() const;
    // Drops layouts that have not been asked for in the last kKeepFrames
    // calls. The label atlas starts over here (never in the middle of a
    // frame) once it has had no room for a picture and a quarter of it
    // holds pictures of dropped layouts.
    void end_frame();

    static constexpr int kMaxPixelSize = 256;
    static constexpr std::size_t kMaxTextBytes = std::size_t{1} << 24;  // far beyond any label; keeps sizes in int
    static constexpr int kKeepFrames = 120;
    // A sixth of a second at 60 frames a second: every new picture sends the
    // whole label atlas to the GPU again, so a text that changes faster than
    // that does not get one.
    static constexpr int kStillFrames = 10;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace render
