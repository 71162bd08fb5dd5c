// The text engine on the installed default family: quads inside their box
// with the alignment asked, line breaking, shaping of other scripts with
// kerning, the layout cache, the atlas and the font registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "render/text/font_registry.h"
#include "render/text/text_engine.h"

namespace render_test {
namespace {

using engine::TextAnchor;
using render::TextBox;
using render::TextLayout;
using render::TextStyle;

struct Bounds {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
};

Bounds bounds_of(const TextLayout& layout) {
    Bounds b;
    for (const auto& q : layout.quads) {
        b.x0 = std::min(b.x0, q.rect.x);
        b.y0 = std::min(b.y0, q.rect.y);
        b.x1 = std::max(b.x1, q.rect.x + q.rect.width);
        b.y1 = std::max(b.y1, q.rect.y + q.rect.height);
    }
    return b;
}

class TextEngineTest : public ::testing::Test {
protected:
    render::FontRegistry fonts;
    render::TextEngine text{fonts};
    TextStyle style{nullptr, engine::FontStyle::Normal, 20.0f, 1.0f};
};

TEST_F(TextEngineTest, QuadsLandInsideTheBoxAtEachAlignment) {
    ASSERT_GE(fonts.family_count(), 1) << "the default family must be installed";
    const float width = 300.0f, height = 120.0f, em = style.font_size;
    for (int anchor = 0; anchor < 9; ++anchor) {
        SCOPED_TRACE(anchor);
        const TextBox box{width, height, static_cast<TextAnchor>(anchor), true};
        const TextLayout& layout = text.layout("Hello", style, box);
        ASSERT_EQ(layout.quads.size(), 5u);
        const Bounds b = bounds_of(layout);
        EXPECT_GE(b.x0, 0.0f);
        EXPECT_LE(b.x1, width);
        EXPECT_GE(b.y0, 0.0f);
        EXPECT_LE(b.y1, height);
        const int column = anchor % 3, row = anchor / 3;
        if (column == 0) { EXPECT_LT(b.x0, 0.2f * em); }
        if (column == 1) { EXPECT_NEAR((b.x0 + b.x1) / 2.0f, width / 2.0f, 0.2f * em); }
        if (column == 2) { EXPECT_GT(b.x1, width - 0.2f * em); }
        // Glyphs sit below the ascender and above the descender, so the gap to
        // the aligned edge is a fraction of an em.
        if (row == 0) { EXPECT_GT(b.y1, height - 0.4f * em); }
        if (row == 1) { EXPECT_NEAR((b.y0 + b.y1) / 2.0f, height / 2.0f, 0.25f * em); }
        if (row == 2) { EXPECT_LT(b.y0, 0.4f * em); }
    }
}

TEST_F(TextEngineTest, WrapsAtSpacesInsideTheWidthAndBreaksLongWords) {
    const TextBox box{120.0f, 200.0f, TextAnchor::UpperLeft, true};
    const TextLayout& words = text.layout("one two three four seven six", style, box);
    EXPECT_GE(words.line_count, 3);
    EXPECT_EQ(words.quads.size(), 23u);  // letters only: the spaces draw nothing
    for (const auto& q : words.quads) {
        EXPECT_GE(q.rect.x, 0.0f);
        EXPECT_LE(q.rect.x + q.rect.width, 120.0f);
    }
    EXPECT_LE(words.size.x, 120.0f);

    // "three" must not be split: the first glyph of each line is a word start.
    const TextLayout& unbroken = text.layout("one two three four seven six", style, {0.0f, 0.0f, TextAnchor::UpperLeft, true});
    EXPECT_EQ(unbroken.line_count, 1);
    EXPECT_GT(unbroken.size.x, 120.0f);

    const TextLayout& no_wrap = text.layout("one two three four seven six", style, {120.0f, 200.0f, TextAnchor::UpperLeft, false});
    EXPECT_EQ(no_wrap.line_count, 1);

    const TextLayout& long_word = text.layout("abcdefghijklmnopqrstuvwxyz", style, box);
    EXPECT_GE(long_word.line_count, 2);
    for (const auto& q : long_word.quads) EXPECT_LE(q.rect.x + q.rect.width, 120.0f);

    const TextLayout& lines = text.layout("a\nb\r\n\nc", style, {0.0f, 0.0f, TextAnchor::UpperLeft, false});
    EXPECT_EQ(lines.line_count, 4);
    ASSERT_EQ(lines.quads.size(), 3u);
    // Lines run downwards, one line height apart (the empty line counts).
    const float gap = lines.quads[0].rect.y - lines.quads[1].rect.y;
    EXPECT_GT(gap, 0.9f * style.font_size);
    const TextStyle spaced{nullptr, engine::FontStyle::Normal, 20.0f, 2.0f};
    const TextLayout& double_spaced = text.layout("a\nb\r\n\nc", spaced, {0.0f, 0.0f, TextAnchor::UpperLeft, false});
    ASSERT_EQ(double_spaced.quads.size(), 3u);
    EXPECT_NEAR(double_spaced.quads[0].rect.y - double_spaced.quads[1].rect.y, 2.0f * gap, 1.5f);
}

TEST_F(TextEngineTest, ShapesOtherScriptsLigaturesAndKerning) {
    // Arabic joins, and lam + alef become one ligature glyph: four letters,
    // three glyphs, all visible, read right to left inside the box.
    const TextLayout& arabic = text.layout("سلام", style, {300.0f, 50.0f, TextAnchor::UpperRight, true});
    EXPECT_EQ(arabic.glyph_count, 3);
    EXPECT_EQ(arabic.quads.size(), 3u);
    EXPECT_GT(bounds_of(arabic).x1, 300.0f - 0.2f * style.font_size);
    const TextLayout& greek = text.layout("Καλημέρα", style, {300.0f, 50.0f, TextAnchor::UpperLeft, true});
    EXPECT_EQ(greek.glyph_count, 8);
    EXPECT_EQ(greek.quads.size(), 8u);
    const TextLayout& cyrillic = text.layout("Привет", style, {300.0f, 50.0f, TextAnchor::UpperLeft, true});
    EXPECT_EQ(cyrillic.quads.size(), 6u);
    // Right-to-left order: in a Hebrew line the first word (two letters) is
    // on the right; digits inside still read left to right; a Hebrew run in
    // a Latin line is turned round in place.
    auto xs = [](const TextLayout& layout) {
        std::vector<float> out;
        for (const auto& q : layout.quads) out.push_back(q.rect.x);
        return out;
    };
    const TextBox free_box{0.0f, 0.0f, TextAnchor::UpperLeft, false};
    const TextLayout& hebrew = text.layout("אא בבב", style, free_box);
    ASSERT_EQ(hebrew.quads.size(), 5u);
    const std::vector<float> hx = xs(hebrew);
    EXPECT_GT(hx[3] - hx[2], hx[1] - hx[0] + 0.2f * style.font_size);  // the space sits after three glyphs
    const TextLayout digits = text.layout("12", style, free_box);
    const TextLayout& mixed = text.layout("אב 12 גד", style, free_box);
    ASSERT_EQ(mixed.quads.size(), 6u);
    EXPECT_EQ(mixed.quads[2].uv.x, digits.quads[0].uv.x);  // "1" left of "2", between the words
    EXPECT_EQ(mixed.quads[3].uv.x, digits.quads[1].uv.x);
    const TextLayout& embedded = text.layout("ab אא בבב", style, free_box);
    ASSERT_EQ(embedded.quads.size(), 7u);
    const std::vector<float> ex = xs(embedded);
    EXPECT_GT(ex[5] - ex[4], ex[3] - ex[2] + 0.2f * style.font_size);  // "ab", then three letters, then two

    // A styled face without a script falls back to the regular face.
    TextStyle italic = style;
    italic.font_style = engine::FontStyle::Italic;
    const TextLayout& italic_arabic = text.layout("سلام", italic, free_box);
    EXPECT_EQ(italic_arabic.quads.size(), 3u);
    EXPECT_NEAR(italic_arabic.size.x, text.layout("سلام", style, free_box).size.x, 0.5f);

    // Latin ligature: "fi" is one glyph.
    EXPECT_EQ(text.layout("fi", style, {}).glyph_count, 1);

    // Kerning: the shaped width against the sum of the characters' own
    // advances. The default family kerns Latin pairs only (it has no kerning
    // for Greek, Cyrillic or Arabic), so the pairs sit in a mixed line.
    auto unkerned = [this](std::u32string_view chars) {
        float sum = 0.0f;
        for (char32_t c : chars) sum += text.advance(style, c);
        return sum;
    };
    EXPECT_LT(text.measure("AVAV", style).x, unkerned(U"AVAV") - 2.0f);
    EXPECT_LT(text.measure("Ωμέγα Yo", style).x, unkerned(U"Ωμέγα Yo") - 1.0f);
    EXPECT_NEAR(text.measure("ΤΑΥΤΑ", style).x, unkerned(U"ΤΑΥΤΑ"), 0.5f);

    EXPECT_GT(text.advance(style, U'ب'), 0.0f);
    EXPECT_LT(text.advance(style, U'i'), text.advance(style, U'W'));
    EXPECT_EQ(text.advance(style, U'\u4E2D'), 0.0f);  // a character the family lacks
}

TEST_F(TextEngineTest, ShapesOnceUntilTextFontSizeOrBoxChange) {
    const TextBox box{200.0f, 50.0f, TextAnchor::MiddleCenter, true};
    text.layout("Cached", style, box);
    EXPECT_EQ(text.shape_count(), 1u);
    for (int frame = 0; frame < 10; ++frame) {
        text.layout("Cached", style, box);
        text.end_frame();
    }
    EXPECT_EQ(text.shape_count(), 1u);
    text.layout("Cached!", style, box);
    EXPECT_EQ(text.shape_count(), 2u);
    TextStyle bigger = style;
    bigger.font_size = 30.0f;
    text.layout("Cached", bigger, box);
    EXPECT_EQ(text.shape_count(), 3u);
    text.layout("Cached", style, {250.0f, 50.0f, TextAnchor::MiddleCenter, true});
    EXPECT_EQ(text.shape_count(), 4u);
    TextStyle bold = style;
    bold.font_style = engine::FontStyle::Bold;
    text.layout("Cached", bold, box);
    EXPECT_EQ(text.shape_count(), 5u);
    // Unused for long enough, an entry is dropped and shaped again.
    for (int frame = 0; frame <= render::TextEngine::kKeepFrames + 1; ++frame) text.end_frame();
    text.layout("Cached", style, box);
    EXPECT_EQ(text.shape_count(), 6u);
}

TEST_F(TextEngineTest, AtlasHoldsWhiteGlyphCoverageAndRaisesItsRevision) {
    const engine::TextureHandle& atlas = text.atlas_texture();
    ASSERT_TRUE(atlas);
    const std::uint64_t before = atlas->revision;
    const TextLayout& layout = text.layout("W", style, {100.0f, 40.0f, TextAnchor::UpperLeft, true});
    ASSERT_EQ(layout.quads.size(), 1u);
    EXPECT_GT(atlas->revision, before);
    ASSERT_EQ(atlas->pixels.size(), static_cast<std::size_t>(atlas->width) * atlas->height * 4);
    const engine::Rect uv = layout.quads[0].uv;
    int covered = 0;
    const int x0 = static_cast<int>(uv.x * atlas->width), x1 = static_cast<int>((uv.x + uv.width) * atlas->width);
    const int y0 = static_cast<int>(uv.y * atlas->height), y1 = static_cast<int>((uv.y + uv.height) * atlas->height);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const std::uint8_t* p = &atlas->pixels[(static_cast<std::size_t>(y) * atlas->width + x) * 4];
            EXPECT_EQ(p[0], 255);
            if (p[3] > 128) ++covered;
        }
    EXPECT_GT(covered, (x1 - x0) * (y1 - y0) / 5);
    // The same glyph again adds nothing.
    const std::uint64_t after = atlas->revision;
    text.layout("WW", style, {100.0f, 40.0f, TextAnchor::UpperLeft, true});
    EXPECT_EQ(atlas->revision, after);
}

TEST_F(TextEngineTest, OverlayScaleRasterisesLargerButKeepsLayoutUnits) {
    const TextBox box{200.0f, 50.0f, TextAnchor::UpperLeft, true};
    const TextLayout one = text.layout("Hi", style, box, 1.0f);
    const TextLayout two = text.layout("Hi", style, box, 2.0f);
    ASSERT_EQ(one.quads.size(), two.quads.size());
    EXPECT_NEAR(one.size.x, two.size.x, 1.0f);
    // Twice the texels for the same quad.
    EXPECT_GT(two.quads[0].uv.height, one.quads[0].uv.height * 1.6f);
}

TEST_F(TextEngineTest, EmptyAndDegenerateInputsGiveEmptyLayouts) {
    EXPECT_TRUE(text.layout("", style, {}).quads.empty());
    TextStyle zero = style;
    zero.font_size = 0.0f;
    EXPECT_TRUE(text.layout("abc", zero, {}).quads.empty());
    zero.font_size = std::nanf("");
    EXPECT_TRUE(text.layout("abc", zero, {}).quads.empty());
    TextStyle huge = style;
    huge.font_size = 1e9f;  // clamped raster size; nothing enormous is allocated
    EXPECT_EQ(text.layout("a", huge, {}).quads.size(), 1u);
    // Invalid UTF-8 shapes without crashing.
    EXPECT_FALSE(text.layout("a\xff\xfe" "b", style, {}).quads.empty());
    TextStyle missing = style;
    missing.font = std::make_shared<engine::Font>(engine::Font{"x", "/nonexistent/font.ttf"});
    EXPECT_TRUE(text.layout("abc", missing, {}).quads.empty());
}

// The coverage summed over the texels of `rects` (texture coordinates) of
// an RGBA texture.
double coverage_in(const engine::Texture& t, const std::vector<render::GlyphQuad>& quads) {
    double sum = 0.0;
    for (const auto& q : quads) {
        const int x0 = static_cast<int>(std::lround(q.uv.x * t.width));
        const int y0 = static_cast<int>(std::lround(q.uv.y * t.height));
        const int x1 = static_cast<int>(std::lround((q.uv.x + q.uv.width) * t.width));
        const int y1 = static_cast<int>(std::lround((q.uv.y + q.uv.height) * t.height));
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) sum += t.pixels[(static_cast<std::size_t>(y) * t.width + x) * 4 + 3];
    }
    return sum;
}

// The frames a label must hold still for before it gets a picture.
void hold_still(render::TextEngine& text) {
    for (int frame = 0; frame < render::TextEngine::kStillFrames; ++frame) text.end_frame();
}

// A label asked for unchanged for a while gets a picture: bands that cover
// its glyph quads, hold their coverage, do not overlap, and are made once;
// a measured text, or one that changes more often (a field being typed in),
// never gets one.
TEST_F(TextEngineTest, AStillLabelGetsAPictureOfItsGlyphsOnce) {
    const TextBox box{260.0f, 120.0f, TextAnchor::MiddleCenter, true};
    const char* words = "Hello there, a label of three wrapped lines of words";
    EXPECT_TRUE(text.label(words, style, box).picture.empty());  // first asked: no picture yet
    text.layout("Only measured", style, box);
    for (int frame = 1; frame < render::TextEngine::kStillFrames; ++frame) {
        text.end_frame();
        EXPECT_TRUE(text.label(words, style, box).picture.empty());  // not still for long enough
    }
    text.end_frame();
    const TextLayout& layout = text.label(words, style, box);
    ASSERT_GE(layout.line_count, 3);
    ASSERT_EQ(layout.picture.size(), static_cast<std::size_t>(layout.line_count));
    EXPECT_TRUE(text.layout("Only measured", style, box).picture.empty());
    EXPECT_EQ(text.picture_count(), 1u);
    for (const auto& q : layout.quads) {
        const bool inside = std::any_of(layout.picture.begin(), layout.picture.end(), [&](const auto& band) {
            return q.rect.x >= band.rect.x - 1e-4f && q.rect.y >= band.rect.y - 1e-4f &&
                   q.rect.x + q.rect.width <= band.rect.x + band.rect.width + 1e-4f &&
                   q.rect.y + q.rect.height <= band.rect.y + band.rect.height + 1e-4f;
        });
        EXPECT_TRUE(inside) << q.rect.x << ", " << q.rect.y;
    }
    for (std::size_t i = 1; i < layout.picture.size(); ++i)
        EXPECT_LE(layout.picture[i - 1].rect.y + layout.picture[i - 1].rect.height, layout.picture[i].rect.y + 1e-4f);
    // No glyph of these words overlaps another: the picture holds exactly their coverage.
    EXPECT_DOUBLE_EQ(coverage_in(*text.label_texture(), layout.picture),
                     coverage_in(*text.atlas_texture(), layout.quads));
    EXPECT_EQ(text.label_texture()->pixels.size(),
              static_cast<std::size_t>(text.label_texture()->width) * text.label_texture()->height * 4);

    const std::uint64_t revision = text.label_texture()->revision;
    // Typed in, a key every few frames.
    std::string typed;
    for (int key = 0; key < 20; ++key) {
        typed += static_cast<char>('a' + key % 26);
        for (int frame = 0; frame < 4; ++frame) {
            EXPECT_FALSE(text.label(words, style, box).picture.empty());
            EXPECT_TRUE(text.label(typed, style, box).picture.empty());
            text.end_frame();
        }
    }
    EXPECT_EQ(text.picture_count(), 1u);
    EXPECT_EQ(text.label_texture()->revision, revision);
}

// The label atlas keeps its size: labels without room there draw their
// glyph quads and it is not started over while its pictures are shown;
// once their layouts are dropped it starts over and new labels get room.
TEST_F(TextEngineTest, TheLabelAtlasIsBoundedAndStartsOverOnceItsPicturesAreDropped) {
    TextStyle big = style;
    big.font_size = 64.0f;
    const TextBox line{0.0f, 0.0f, TextAnchor::UpperLeft, false};
    auto name = [](int i) { return "Label number " + std::to_string(i) + " with a long tail"; };
    // A line wider than the atlas, or a text of more lines than it holds,
    // keeps its glyph quads and takes no room.
    const std::string wide(3000, 'W');
    std::string tall;
    for (int i = 0; i < 400; ++i) tall += "Line " + std::to_string(i) + "\n";
    const std::string* nevers[] = {&wide, &tall};
    for (const std::string* never : nevers) {
        text.label(*never, big, line);
        hold_still(text);
        EXPECT_TRUE(text.label(*never, big, line).picture.empty());
        EXPECT_FALSE(text.label(*never, big, line).quads.empty());
    }
    EXPECT_EQ(text.picture_count(), 0u);
    std::vector<std::string> shown;
    for (int i = 0; i < 200; ++i) {
        shown.push_back(name(i));
        for (int frame = 0; frame < render::TextEngine::kStillFrames; ++frame) {
            for (const std::string& s : shown) text.label(s, big, line);
            text.end_frame();
        }
        if (text.label(shown.back(), big, line).picture.empty()) break;  // no room left for it
    }
    ASSERT_GT(shown.size(), 2u);
    ASSERT_TRUE(text.label(shown.back(), big, line).picture.empty()) << "the atlas never filled";
    EXPECT_FALSE(text.label(shown.back(), big, line).quads.empty());
    const engine::Texture& atlas = *text.label_texture();
    EXPECT_EQ(atlas.pixels.size(), static_cast<std::size_t>(atlas.width) * atlas.height * 4);
    EXPECT_LE(atlas.pixels.size(), std::size_t{8} << 20);
    // All still shown for many frames: nothing starts over.
    const std::uint64_t revision = atlas.revision;
    for (int frame = 0; frame < render::TextEngine::kKeepFrames + 10; ++frame) {
        for (const std::string& s : shown) text.label(s, big, line);
        text.end_frame();
    }
    EXPECT_EQ(atlas.revision, revision);
    EXPECT_FALSE(text.label(shown.front(), big, line).picture.empty());
    // Gone from the screen long enough: their room comes back.
    for (int frame = 0; frame <= render::TextEngine::kKeepFrames + 1; ++frame) text.end_frame();
    const std::string fresh = "A label after the others went";
    text.label(fresh, big, line);
    hold_still(text);
    EXPECT_FALSE(text.label(fresh, big, line).picture.empty());
}

TEST(FontRegistry, NumbersFamiliesFromOneAndResolvesStyles) {
    render::FontRegistry fonts;
    ASSERT_GE(fonts.family_count(), 1);
    const render::FontFamily* first = fonts.family(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name, render::kDefaultFontFamily);
    EXPECT_TRUE(std::filesystem::exists(first->files[0]));
    EXPECT_EQ(fonts.family(0), nullptr);
    EXPECT_EQ(fonts.family(fonts.family_count() + 1), nullptr);
    EXPECT_EQ(fonts.font(0), nullptr);

    auto again = fonts.add_family("dejavu sans");
    ASSERT_TRUE(again);
    EXPECT_EQ(again.value(), 1);
    auto serif = fonts.add_family("DejaVu Serif");
    ASSERT_TRUE(serif);
    EXPECT_EQ(serif.value(), 2);
    auto missing = fonts.add_family("No Such Family Anywhere");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, base::ErrorKind::NotFound);

    // No font: the default family; bold where installed; a style the family
    // lacks falls back to its regular face.
    const std::string regular = fonts.resolve(nullptr, engine::FontStyle::Normal);
    EXPECT_EQ(regular, first->files[0]);
    const std::string bold = fonts.resolve(nullptr, engine::FontStyle::Bold);
    EXPECT_NE(bold, regular);
    EXPECT_TRUE(std::filesystem::exists(bold));
    const std::string italic = fonts.resolve(nullptr, engine::FontStyle::Italic);
    EXPECT_EQ(italic, first->files[2].empty() ? regular : first->files[2]);
    EXPECT_EQ(fonts.resolve(fonts.font(2), engine::FontStyle::Normal), fonts.family(2)->files[0]);
    auto by_name = std::make_shared<engine::Font>(engine::Font{"DejaVu Serif", ""});
    EXPECT_EQ(fonts.resolve(by_name, engine::FontStyle::Normal), fonts.family(2)->files[0]);
    auto unknown = std::make_shared<engine::Font>(engine::Font{"Unknown", ""});
    EXPECT_EQ(fonts.resolve(unknown, engine::FontStyle::Normal), regular);

    auto no_regular = fonts.add_family_files("Broken", {"", "", "", ""});
    EXPECT_FALSE(no_regular);
}

}  // namespace
}  // namespace render_test
