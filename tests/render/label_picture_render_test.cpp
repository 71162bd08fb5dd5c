// A label that holds still is drawn from its picture in the label atlas
// instead of a quad a glyph: on the GL renderer both must give the same
// pixels, for one line and wrapped lines, at a canvas scale with a
// half-pixel offset, with lines close enough to overlap, a translucent
// colour, glyphs that overlap their neighbours, other scripts, and a label
// cut by a scroll view's mask.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/canvas.h"
#include "engine/rect_transform.h"
#include "engine/widgets.h"
#include "render/ui/ui_builder.h"
#include "render_fixture.h"

namespace {

using engine::Color;
using engine::Vec2;

constexpr int kWidth = 480;
constexpr int kHeight = 270;

struct Case {
    const char* name;
    const char* text;
    Vec2 reference;  // the canvas's reference resolution: 480 x 270 draws at scale 1
    Vec2 position;   // the label's anchored position
    float line_spacing;
    Color color;
    engine::FontStyle style;
    bool masked;   // inside a scroll view that cuts it
    bool picture;  // drawn from its picture (not: its glyphs' ink overlaps)
};

class LabelPictureRenderTest : public render_test::RenderTest {};

TEST_F(LabelPictureRenderTest, APictureDrawsTheSamePixelsAsItsGlyphs) {
    const Case cases[] = {
        {"one line",
         "Door to the hall",
         {480, 270},
         {0, 0},
         1.0f,
         Color::white(),
         engine::FontStyle::Normal,
         false,
         true},
        {"wrapped at scale 1.5, half a pixel off",
         "Hotspot title 7: a few words that wrap in the box",
         {320, 180},
         {0.3f, 0.7f},
         1.0f,
         Color::white(),
         engine::FontStyle::Normal,
         false,
         true},
        {"overlapping lines",
         "Gypsy jugglers quietly joking at the quay",
         {480, 270},
         {0.5f, 0},
         0.6f,
         Color{1.0f, 0.8f, 0.2f, 1.0f},
         engine::FontStyle::Normal,
         false,
         false},
        {"overlapping lines, translucent",
         "Gypsy jugglers quietly joking at the quay",
         {480, 270},
         {0.5f, 0},
         0.6f,
         Color{1.0f, 0.8f, 0.2f, 0.6f},
         engine::FontStyle::Normal,
         false,
         false},
        {"italic neighbours overlap",
         "AVAWAY Wolf ffi fjord",
         {480, 270},
         {0, 0.5f},
         1.0f,
         Color{0.3f, 1.0f, 0.6f, 1.0f},
         engine::FontStyle::Italic,
         false,
         true},
        {"other scripts",
         "Καλημέρα Wörld, Ωραίο",
         {400, 225},
         {0, 0},
         1.0f,
         Color::white(),
         engine::FontStyle::Bold,
         false,
         true},
        {"cut by a scroll view",
         "A long line that runs well past the view on both sides",
         {480, 270},
         {0, 0},
         1.0f,
         Color::white(),
         engine::FontStyle::Normal,
         true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::World world;
        engine::Object& root = world.create_object("Canvas");
        auto& canvas = root.add_component<engine::Canvas>();
        canvas.scale_mode = engine::CanvasScaleMode::ScaleWithScreenSize;
        canvas.reference_resolution = c.reference;
        root.add_component<engine::RectTransform>();
        engine::Object* parent = &root;
        if (c.masked) {
            engine::Object& view = world.create_object("View", &root);
            view.add_component<engine::RectTransform>().size_delta = {150, 100};
            view.add_component<engine::ScrollRect>();
            parent = &view;
        }
        engine::Object& object = world.create_object("Label", parent);
        auto& rect = object.add_component<engine::RectTransform>();
        rect.size_delta = {c.masked ? 400.0f : 220.0f, 80.0f};
        rect.set_anchored_position(c.position);
        auto& label = object.add_component<engine::Text>();
        label.text = c.text;
        label.font_size = 18;
        label.font_style = c.style;
        label.line_spacing = c.line_spacing;
        label.word_wrap = !c.masked;
        label.alignment = engine::TextAnchor::MiddleCenter;
        label.color = c.color;

        render::FontRegistry fonts;
        render::TextEngine text(fonts);
        render::UiBuilder builder(text);
        const Vec2 screen{kWidth, kHeight};
        // The first frame draws glyph quads; once the label has held still
        // for a while, its picture.
        std::vector<render::UiDrawList> glyphs{builder.build_canvas(canvas, screen)};
        for (int frame = 0; frame < render::TextEngine::kStillFrames; ++frame) text.end_frame();
        std::vector<render::UiDrawList> picture{builder.build_canvas(canvas, screen)};
        ASSERT_EQ(glyphs[0].commands.size(), 1u);
        ASSERT_EQ(picture[0].commands.size(), 1u);
        EXPECT_EQ(glyphs[0].commands[0].texture, text.atlas_texture());
        if (c.picture) {
            EXPECT_EQ(picture[0].commands[0].texture, text.label_texture());
            EXPECT_LT(picture[0].indices.size() * 4, glyphs[0].indices.size());
        } else {
            EXPECT_EQ(picture[0].commands[0].texture, text.atlas_texture());
        }

        const engine::Texture from_glyphs = render(world, kWidth, kHeight, glyphs);
        const engine::Texture from_picture = render(world, kWidth, kHeight, picture);
        render_test::keep_screenshot(from_picture, std::string("label_picture_") + std::to_string(&c - cases));
        // Where the glyph quads were drawn (four vertices a quad, in pixels).
        struct Box {
            float x0, y0, x1, y1;
        };
        std::vector<Box> boxes;
        const auto& v = glyphs[0].vertices;
        for (std::size_t i = 0; i + 3 < v.size(); i += 4)
            boxes.push_back(
                {std::min({v[i].position.x, v[i + 1].position.x, v[i + 2].position.x, v[i + 3].position.x}),
                 std::min({v[i].position.y, v[i + 1].position.y, v[i + 2].position.y, v[i + 3].position.y}),
                 std::max({v[i].position.x, v[i + 1].position.x, v[i + 2].position.x, v[i + 3].position.x}),
                 std::max({v[i].position.y, v[i + 1].position.y, v[i + 2].position.y, v[i + 3].position.y})});
        // A pixel whose centre is a pixel or more inside or outside each
        // glyph quad samples the same texels either way. Nearer a quad's
        // edge lie the glyph bitmaps' edges: a quad cuts off the half texel
        // of coverage that bilinear sampling spreads past it at a fractional
        // position, the picture keeps it, so there it is only brighter.
        auto on_an_edge = [&](float px, float py) {
            return std::any_of(boxes.begin(), boxes.end(), [&](const Box& b) {
                const float inside = std::min({px - b.x0, b.x1 - px, py - b.y0, b.y1 - py});
                return std::fabs(inside) < 1.0f;
            });
        };
        float worst_core = 0.0f, worst_darker = 0.0f;
        int inked = 0, edge_pixels = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const Color a = render_test::pixel(from_glyphs, x, y);
                const Color b = render_test::pixel(from_picture, x, y);
                if (a.r + a.g + a.b > 0.3f) ++inked;
                const float d = std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)});
                const float darker = std::max({a.r - b.r, a.g - b.g, a.b - b.b});
                if (!on_an_edge(x + 0.5f, y + 0.5f)) {
                    worst_core = std::max(worst_core, d);
                } else {
                    worst_darker = std::max(worst_darker, darker);
                    if (d > 3.0f / 255.0f) ++edge_pixels;
                }
            }
        EXPECT_GT(inked, 200);  // the text is there to compare
        EXPECT_LE(worst_core, 3.0f / 255.0f);
        EXPECT_LE(worst_darker, 3.0f / 255.0f);
        if (c.position.x == 0.0f && c.position.y == 0.0f && c.reference.x == kWidth) {
            EXPECT_EQ(edge_pixels, 0);  // on the pixel grid nothing is cut off
        }
    }
}

}  // namespace
