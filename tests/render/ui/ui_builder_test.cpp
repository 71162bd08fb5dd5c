// The UI builder on real engine objects: overlay scaling and world-space
// placement, what draws and in which order, masks, the widgets that change
// other objects (toggle, slider, input field), text in its rect, the shaping
// cache, and a CPU-rasterised picture of a label and a radial fill.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/canvas.h"
#include "engine/collider.h"
#include "engine/object.h"
#include "engine/rect_transform.h"
#include "engine/widgets.h"
#include "engine/world.h"
#include "render/ui/ui_builder.h"
#include "render/ui/ui_raster.h"

namespace render_test {
namespace {

using engine::Color;
using engine::Vec2;
using engine::Vec3;

// Starts inside out, so the first vertex counted sets both ends of each range. When nothing
// matches, count stays 0 and x0 stays at 1e9 while x1 stays at -1e9. Such empty bounds would pass
// a check like x0 >= 270 and x1 <= 370, which is why the tests on text also ask for a count above
// 0.
struct Bounds {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f, z0 = 1e9f, z1 = -1e9f;
    int count = 0;
};

// Bounds of the vertices whose colour is `color` (all when none is given).
Bounds bounds(const render::UiDrawList& list, std::optional<Color> color = std::nullopt) {
    Bounds b;
    for (const auto& v : list.vertices) {
        // Colour stands in for identity here. The tests give the objects they measure colours of
        // their own, so filtering by colour picks one object's vertices out of a shared list.
        if (color && !engine::approx_equal(v.color, *color)) continue;
        b.x0 = std::min(b.x0, v.position.x);
        b.x1 = std::max(b.x1, v.position.x);
        b.y0 = std::min(b.y0, v.position.y);
        b.y1 = std::max(b.y1, v.position.y);
        b.z0 = std::min(b.z0, v.position.z);
        b.z1 = std::max(b.z1, v.position.z);
        ++b.count;
    }
    return b;
}

// The height of the tallest glyph quad (four vertices each) of a list of text.
float tallest_glyph(const render::UiDrawList& list) {
    float tallest = 0.0f;
    // Groups of four hold as long as the list contains nothing but uncut glyph quads, so the
    // callers build canvases with a single label and no mask. Testing i + 3 rather than i keeps a
    // short tail from being read past the end, and an empty list gives 0.
    for (std::size_t i = 0; i + 3 < list.vertices.size(); i += 4) {
        float low = 1e9f, high = -1e9f;
        for (std::size_t k = i; k < i + 4; ++k) {
            low = std::min(low, list.vertices[k].position.y);
            high = std::max(high, list.vertices[k].position.y);
        }
        tallest = std::max(tallest, high - low);
    }
    return tallest;
}

// The vertex colours in list order, each run of one colour once.
std::vector<Color> colour_runs(const render::UiDrawList& list) {
    std::vector<Color> runs;
    // Four red vertices followed by four green ones give {red, green}. Two neighbours of the same
    // colour merge into one run, so a test about order needs a different colour for each object it
    // wants to tell apart.
    for (const auto& v : list.vertices)
        if (runs.empty() || !engine::approx_equal(runs.back(), v.color)) runs.push_back(v.color);
    return runs;
}

// GoogleTest constructs a fresh fixture for each test, so objects, fonts and cached text never
// carry over from one test to the next. Within a test the one builder and text engine serve all
// the builds, which the shaping counts rely on.
class UiBuilderTest : public ::testing::Test {
protected:
    // Creates the object without a parent, so it is a root canvas of the fixture's world. The
    // remaining canvas settings keep their defaults until a test changes them through the returned
    // object.
    engine::Object& make_canvas(engine::CanvasRenderMode mode) {
        engine::Object& object = world.create_object("Canvas");
        engine::Canvas& canvas = object.add_component<engine::Canvas>();
        canvas.render_mode = mode;
        object.add_component<engine::RectTransform>();
        return object;
    }
    // Takes the world from the parent instead of the fixture, so it also works in tests that keep
    // a world of their own. With the anchors left alone, position is the offset of the child's
    // centre from its parent's centre in canvas units, y upwards: {200, 0} in an 800 x 600 canvas
    // centres the child at 600, 300.
    static engine::Object& child(engine::Object& parent, const char* name, Vec2 size, Vec2 position = {}) {
        engine::Object& object = parent.world().create_object(name, &parent);
        auto& rect = object.add_component<engine::RectTransform>();
        rect.size_delta = size;
        rect.set_anchored_position(position);
        return object;
    }
    static engine::Image& image(engine::Object& object, Color color) {
        auto& img = object.add_component<engine::Image>();
        img.color = color;
        return img;
    }
    // Dereferences the component directly, so the object passed in must carry a Canvas. The list
    // returned covers that canvas alone; the tests that need all canvases of the world call
    // builder.build instead.
    render::UiDrawList build(engine::Object& canvas, Vec2 screen) {
        return builder.build_canvas(*canvas.get_component<engine::Canvas>(), screen);
    }

    engine::World world;
    // Members are constructed in the order they are declared, and each of these is handed to the
    // constructor of the next. Fonts must therefore stay before the text engine, and the text
    // engine before the builder.
    render::FontRegistry fonts;
    render::TextEngine text{fonts};
    render::UiBuilder builder{text};
};

// Checks the scale twice: first as plain arithmetic on a table of settings, then through the
// vertex positions of a built canvas, so an error in the formula can be told from one in the
// layout.
TEST_F(UiBuilderTest, OverlayScalesFromTheReferenceResolution) {
    struct Case {
        engine::CanvasScaleMode mode;
        float factor;
        Vec2 reference;
        // Blends the two screen to reference ratios in ScaleWithScreenSize: 0 takes the width's, 1
        // the height's.
        float match;
        Vec2 screen;
        float scale;
    };
    using engine::CanvasScaleMode;
    // The 0.5 row settles how the ratios are blended. 1600 / 800 = 2 and 300 / 600 = 0.5 give 1 as
    // a geometric mean, where a plain average would give 1.25. FitInsideScreen takes the smaller
    // ratio instead: 1024 / 1280 = 0.8 against 768 / 720 = 1.07 gives 0.8, whatever the match
    // value. A zero in the reference or the screen falls back to 1.
    const Case cases[] = {
        {CanvasScaleMode::ConstantPixelSize, 2.0f, {}, 0.0f, {1280, 720}, 2.0f},
        {CanvasScaleMode::ConstantPixelSize, 0.0f, {}, 0.0f, {1280, 720}, 1.0f},  // refused factor
        {CanvasScaleMode::ScaleWithScreenSize, 1.0f, {800, 600}, 0.0f, {1600, 1200}, 2.0f},
        {CanvasScaleMode::ScaleWithScreenSize, 1.0f, {800, 600}, 0.0f, {1600, 600}, 2.0f},   // width
        {CanvasScaleMode::ScaleWithScreenSize, 1.0f, {800, 600}, 1.0f, {1600, 600}, 1.0f},   // height
        {CanvasScaleMode::ScaleWithScreenSize, 1.0f, {800, 600}, 0.5f, {1600, 300}, 1.0f},   // 2 and 0.5 cancel
        {CanvasScaleMode::ScaleWithScreenSize, 1.0f, {0, 600}, 0.0f, {1600, 300}, 1.0f},     // no reference
        {CanvasScaleMode::ScaleWithScreenSize, 1.0f, {800, 600}, 0.0f, {0, 0}, 1.0f},        // no screen
        {CanvasScaleMode::FitInsideScreen, 1.0f, {1280, 720}, 0.5f, {1920, 1080}, 1.5f},
        {CanvasScaleMode::FitInsideScreen, 1.0f, {1280, 720}, 0.5f, {1024, 768}, 0.8f},      // narrow: the width
        {CanvasScaleMode::FitInsideScreen, 1.0f, {1280, 720}, 0.0f, {2560, 720}, 1.0f},      // wide: the height
        {CanvasScaleMode::FitInsideScreen, 1.0f, {1280, 0}, 0.0f, {1280, 720}, 1.0f},        // no reference
        {CanvasScaleMode::FitInsideScreen, 1.0f, {1280, 720}, 0.0f, {0, 720}, 1.0f},         // no screen
    };
    for (const Case& c : cases) {
        // The canvas belongs to no object, so the result can depend on nothing but its own fields
        // and the screen size passed in.
        engine::Canvas canvas;
        canvas.scale_mode = c.mode;
        canvas.scale_factor = c.factor;
        canvas.reference_resolution = c.reference;
        canvas.match_width_or_height = c.match;
        EXPECT_NEAR(canvas.overlay_scale(c.screen), c.scale, 1e-4f);
    }

    engine::Object& root = make_canvas(engine::CanvasRenderMode::ScreenSpaceOverlay);
    auto& canvas = *root.get_component<engine::Canvas>();
    canvas.scale_mode = CanvasScaleMode::ScaleWithScreenSize;
    canvas.reference_resolution = {800, 600};
    engine::Object& full = child(root, "Full", {0, 0});
    // With the anchors at opposite corners and a size delta of zero, the rect spans its whole
    // parent. Its far edges therefore show the size of the canvas itself.
    full.get_component<engine::RectTransform>()->anchor_min = {0, 0};
    full.get_component<engine::RectTransform>()->anchor_max = {1, 1};
    image(full, Color::red());
    image(child(root, "Centre", {100, 100}), Color::green());
    image(child(root, "Right", {100, 100}, {200, 0}), Color::blue());

    // 1600 / 800 gives a scale of 2, so the canvas is 800 x 600 units over 1600 x 1200 pixels. The
    // 100 unit square becomes 200 pixels about 800, 600, which is 700..900 by 500..700. The blue
    // one is centred at 800 + 200 * 2 = 1200 and starts at 1100.
    const render::UiDrawList list = build(root, {1600, 1200});
    EXPECT_EQ(list.space, render::UiSpace::Screen);
    const Bounds f = bounds(list, Color::red());
    EXPECT_NEAR(f.x0, 0.0f, 1e-3f);
    EXPECT_NEAR(f.x1, 1600.0f, 1e-3f);
    EXPECT_NEAR(f.y1, 1200.0f, 1e-3f);
    const Bounds c = bounds(list, Color::green());
    EXPECT_NEAR(c.x0, 700.0f, 1e-3f);
    EXPECT_NEAR(c.x1, 900.0f, 1e-3f);
    EXPECT_NEAR(c.y0, 500.0f, 1e-3f);
    EXPECT_NEAR(c.y1, 700.0f, 1e-3f);
    EXPECT_NEAR(bounds(list, Color::blue()).x0, 1100.0f, 1e-3f);

    // The same layout follows another screen without anyone re-running it.
    canvas.match_width_or_height = 1.0f;
    // Matching the height gives 600 / 600 = 1, so the canvas is now 1600 units wide and the
    // stretched image still reaches the right edge. The centred square is 100 pixels about 800,
    // 300 and starts at 750, 250.
    const render::UiDrawList wide = build(root, {1600, 600});
    EXPECT_NEAR(bounds(wide, Color::red()).x1, 1600.0f, 1e-3f);
    const Bounds w = bounds(wide, Color::green());
    EXPECT_NEAR(w.x0, 750.0f, 1e-3f);
    EXPECT_NEAR(w.y0, 250.0f, 1e-3f);
}

// Here positions come out in world units, and the screen size passed to the build plays no part in
// the expected numbers.
TEST_F(UiBuilderTest, WorldSpaceCanvasPlacesVerticesThroughTheTransforms) {
    engine::Object& root = make_canvas(engine::CanvasRenderMode::WorldSpace);
    root.get_component<engine::RectTransform>()->size_delta = {200, 100};
    root.transform().set_position({0, 1, 2});
    // One canvas unit becomes 0.01 world units. The panel's centre, 50 units right of the root,
    // lands at x = 0.5 and its 100 units span 1, giving x 0..1 and y 0.5..1.5 about the root's
    // height of 1. The z of 2 comes straight from the root.
    root.transform().set_local_scale({0.01f, 0.01f, 0.01f});
    engine::Object& panel = child(root, "Panel", {100, 100}, {50, 0});
    image(panel, Color::white());

    render::UiDrawList list = build(root, {1280, 720});
    EXPECT_EQ(list.space, render::UiSpace::World);
    Bounds b = bounds(list);
    EXPECT_NEAR(b.x0, 0.0f, 1e-4f);
    EXPECT_NEAR(b.x1, 1.0f, 1e-4f);
    EXPECT_NEAR(b.y0, 0.5f, 1e-4f);
    EXPECT_NEAR(b.y1, 1.5f, 1e-4f);
    EXPECT_NEAR(b.z0, 2.0f, 1e-4f);
    EXPECT_NEAR(b.z1, 2.0f, 1e-4f);

    // Turned half round, the panel's right goes to the world's left; a
    // child's own rotation turns its rect in the canvas plane.
    root.transform().set_euler_angles({0, 180, 0});
    b = bounds(build(root, {1280, 720}));
    EXPECT_NEAR(b.x0, -1.0f, 1e-4f);
    EXPECT_NEAR(b.x1, 0.0f, 1e-4f);
    // The panel is a square of side 1 in the world, so a turn of 45 degrees makes it as wide as
    // its diagonal, about 1.414. The root's half turn is still in force but leaves the width
    // alone.
    panel.transform().set_local_rotation(engine::Quat::euler(0, 0, 45));
    b = bounds(build(root, {1280, 720}));
    EXPECT_NEAR(b.x1 - b.x0, std::sqrt(2.0f), 1e-3f);
}

// Separates two ways of hiding: switching off an image component hides that image but not the
// object's children, while deactivating an object removes its whole subtree.
TEST_F(UiBuilderTest, ParentsDrawFirstAndHiddenPartsDrawNothing) {
    engine::Object& root = make_canvas(engine::CanvasRenderMode::ScreenSpaceOverlay);
    engine::Object& parent = child(root, "Parent", {300, 300});
    image(parent, Color::red());
    engine::Object& disabled = child(parent, "Disabled", {50, 50});
    image(disabled, Color::green()).set_enabled(false);
    image(child(disabled, "UnderDisabled", {10, 10}), Color::cyan());
    engine::Object& inactive = child(parent, "Inactive", {50, 50});
    image(inactive, Color::blue());
    image(child(inactive, "UnderInactive", {10, 10}), Color::grey());
    // Deactivated after its child has been added, so both blue and grey must vanish from the list
    // although both images are themselves enabled.
    inactive.set_active(false);
    engine::Object& last = child(parent, "Last", {50, 50});
    image(last, Color::yellow());
    image(child(last, "Grandchild", {10, 10}), Color::magenta());

    render::UiDrawList list = build(root, {640, 480});
    // Depth first, parent before children and siblings in order. Cyan is present although its
    // parent's image is disabled. Later entries paint over earlier ones.
    const std::vector<Color> expected = {Color::red(), Color::cyan(), Color::yellow(), Color::magenta()};
    EXPECT_EQ(colour_runs(list), expected);
    // One untextured command covers them all; indices are whole triangles.
    ASSERT_EQ(list.commands.size(), 1u);
    EXPECT_EQ(list.commands[0].texture, nullptr);
    EXPECT_EQ(list.indices.size() % 3, 0u);
    // The command must span the complete index list; a smaller count would leave some of the
    // geometry undrawn.
    EXPECT_EQ(list.commands[0].index_count, list.indices.size());

    // Sibling order decides; a disabled or inactive canvas draws nothing.
    last.set_as_first_sibling();
    // The moved object takes its grandchild along, so yellow and magenta go together ahead of
    // cyan. The parent's red still comes first, because siblings are reordered only among
    // themselves.
    const std::vector<Color> reordered = {Color::red(), Color::yellow(), Color::magenta(), Color::cyan()};
    EXPECT_EQ(colour_runs(build(root, {640, 480})), reordered);
    root.get_component<engine::Canvas>()->set_enabled(false);
    EXPECT_TRUE(build(root, {640, 480}).vertices.empty());
    // The component is enabled again before the object is deactivated, so the last check depends
    // on the active flag alone.
    root.get_component<engine::Canvas>()->set_enabled(true);
    root.set_active(false);
    EXPECT_TRUE(build(root, {640, 480}).vertices.empty());
}

TEST_F(UiBuilderTest, ScrollRectMasksItsContentAndScrollsIt) {
    engine::Object& root = make_canvas(engine::CanvasRenderMode::ScreenSpaceOverlay);
    engine::Object& view = child(root, "View", {100, 100});  // pixels 270..370 x 190..290 on 640 x 480
    auto& scroll = view.add_component<engine::ScrollRect>();
    image(view, Color::grey());
    engine::Object& content = child(view, "Content", {100, 300});
    auto* rect = content.get_component<engine::RectTransform>();
    // Content and view share their top edge, with the pivot there too, so the 300 unit content
    // hangs down from the view's top. 100 units of it show and 200 lie below, which is the
    // distance there is to scroll.
    rect->anchor_min = rect->anchor_max = rect->pivot = {0.5f, 1.0f};
    rect->set_anchored_position({0, 0});
    auto& picture = image(content, Color::white());
    // The texture has a size but no pixels, which is enough because nothing is rasterised here and
    // only the uvs are read. The sprite covers the whole texture, so v runs from 0 at the
    // content's bottom to 1 at its top.
    picture.sprite = engine::make_sprite(std::make_shared<engine::Texture>(engine::Texture{"t", 4, 12, {}, 0}));
    scroll.content = content.weak();

    // Checks that each white vertex lies inside the view and returns the range of v on show. If no
    // white vertex was drawn the range stays 1e9 to -1e9, so the comparisons that follow fail
    // rather than pass on nothing.
    auto visible_v = [&](const render::UiDrawList& list) {
        float v0 = 1e9f, v1 = -1e9f;
        for (const auto& v : list.vertices)
            if (engine::approx_equal(v.color, Color::white())) {
                EXPECT_GE(v.position.x, 270.0f - 1e-3f);
                EXPECT_LE(v.position.x, 370.0f + 1e-3f);
                EXPECT_GE(v.position.y, 190.0f - 1e-3f);
                EXPECT_LE(v.position.y, 290.0f + 1e-3f);
                v0 = std::min(v0, v.uv.y);
                v1 = std::max(v1, v.uv.y);
            }
        return std::pair{v0, v1};
    };
    // At the top the upper third of the picture shows, its uvs cut with it.
    auto [top0, top1] = visible_v(build(root, {640, 480}));
    // The view shows 100 of 300 units, the top third, so v runs from 200 / 300 to 1. Had the quad
    // been cut without its uvs, the full 0..1 would be squeezed into the view.
    EXPECT_NEAR(top0, 2.0f / 3.0f, 1e-4f);
    EXPECT_NEAR(top1, 1.0f, 1e-4f);
    // 1 is the top and 0 the bottom. At 0 the content has moved up by 200 units and its lowest
    // third shows, v 0..1/3. The new position takes effect with the next build, so the list has to
    // be made again.
    scroll.vertical_normalized_position = 0.0f;
    auto [bottom0, bottom1] = visible_v(build(root, {640, 480}));
    EXPECT_NEAR(bottom0, 0.0f, 1e-4f);
    EXPECT_NEAR(bottom1, 1.0f / 3.0f, 1e-4f);
    // The view's own image is not cut; glyphs under the mask are.
    EXPECT_NEAR(bounds(build(root, {640, 480}), Color::grey()).x0, 270.0f, 1e-3f);
    // Back to the top, because the label added next is anchored to the content's top edge and
    // would otherwise be scrolled out of view.
    scroll.vertical_normalized_position = 1.0f;
    engine::Object& label_object = child(content, "Label", {400, 100});
    auto* label_rect = label_object.get_component<engine::RectTransform>();
    label_rect->anchor_min = label_rect->anchor_max = label_rect->pivot = {0.5f, 1.0f};
    label_rect->set_anchored_position({0, 0});
    auto& label = label_object.add_component<engine::Text>();
    label.text = "a long line that runs well past the view on both sides";
    label.alignment = engine::TextAnchor::MiddleCenter;
    // Without wrapping the text stays on one line, far wider than the 100 pixel view, so glyphs
    // have to be cut on both the left and the right.
    label.word_wrap = false;
    label.color = Color::yellow();
    const Bounds glyphs = bounds(build(root, {640, 480}), Color::yellow());
    // Guards the two checks below, which an empty set of glyphs would also satisfy.
    EXPECT_GT(glyphs.count, 0);
    EXPECT_GE(glyphs.x0, 270.0f - 1e-3f);
    EXPECT_LE(glyphs.x1, 370.0f + 1e-3f);
    // A disabled scroll rect neither masks nor scrolls.
    scroll.set_enabled(false);
    // The line is centred at 320 and wider than the view, so without the mask its first glyphs lie
    // left of the view's edge at 270. The margin of 10 pixels keeps this from passing on a
    // rounding difference.
    EXPECT_LT(bounds(build(root, {640, 480}), Color::yellow()).x0, 260.0f);
}

TEST_F(UiBuilderTest, NestedMasksIntersectAndWorldTextScalesWithItsCanvas) {
    engine::Object& root = make_canvas(engine::CanvasRenderMode::ScreenSpaceOverlay);
    engine::Object& outer = child(root, "Outer", {100, 100});               // x 270..370 on 640
    outer.add_component<engine::ScrollRect>();
    // The red child is 400 wide about x = 380, covering 180..580, so both masks cut it. The outer
    // mask alone would give 270..370 and the inner alone 330..430; their overlap, 330..370, is
    // what must remain.
    engine::Object& inner = child(outer, "Inner", {100, 100}, {60, 0});    // x 330..430
    inner.add_component<engine::ScrollRect>();
    image(child(inner, "Wide", {400, 50}), Color::red());
    const Bounds both = bounds(build(root, {640, 480}), Color::red());
    EXPECT_NEAR(both.x0, 330.0f, 1e-3f);
    EXPECT_NEAR(both.x1, 370.0f, 1e-3f);

    engine::Object& panel = make_canvas(engine::CanvasRenderMode::WorldSpace);
    panel.get_component<engine::RectTransform>()->size_delta = {400, 100};
    panel.transform().set_position({0, 0, 3});
    // 400 units at 0.005 make the label 2 world units wide, hence the limits of -1 and 1 about the
    // root's x of 0.
    panel.transform().set_local_scale({0.005f, 0.005f, 0.005f});
    auto& label = child(panel, "Label", {400, 100}).add_component<engine::Text>();
    label.text = "Story title";
    label.font_size = 40;
    label.alignment = engine::TextAnchor::MiddleCenter;
    const Bounds world_text = bounds(build(panel, {640, 480}));
    EXPECT_GT(world_text.count, 0);
    EXPECT_GE(world_text.x0, -1.0f);
    EXPECT_LE(world_text.x1, 1.0f);
    EXPECT_NEAR((world_text.x0 + world_text.x1) / 2.0f, 0.0f, 0.05f);
    EXPECT_NEAR(world_text.z0, 3.0f, 1e-4f);
    // 40 units of font at 0.005 m a unit: capitals about 0.15 m tall.
    EXPECT_GT(world_text.y1 - world_text.y0, 0.1f);
    EXPECT_LT(world_text.y1 - world_text.y0, 0.3f);
}

// All three widgets act on another object through a handle set here. The changes show up in the
// built list, so the list is made once for the first state and again after the values change.
TEST_F(UiBuilderTest, ToggleSliderAndInputFieldShapeTheirParts) {
    engine::Object& root = make_canvas(engine::CanvasRenderMode::ScreenSpaceOverlay);
    engine::Object& toggle_object = child(root, "Toggle", {20, 20}, {-200, 0});
    auto& toggle = toggle_object.add_component<engine::Toggle>();
    engine::Object& check = child(toggle_object, "Checkmark", {10, 10});
    image(check, Color::green());
    toggle.graphic = check.weak();

    engine::Object& slider_object = child(root, "Slider", {200, 20});  // pixels 220..420 on 640
    auto& slider = slider_object.add_component<engine::Slider>();
    engine::Object& fill = child(slider_object, "Fill", {0, 0});
    // The fill starts out stretched over the whole slider; its final width comes from the slider's
    // value.
    fill.get_component<engine::RectTransform>()->anchor_min = {0, 0};
    fill.get_component<engine::RectTransform>()->anchor_max = {1, 1};
    image(fill, Color::red());
    engine::Object& handle = child(slider_object, "Handle", {20, 20});
    image(handle, Color::blue());
    slider.fill_rect = fill.weak();
    slider.handle_rect = handle.weak();
    // A quarter of the slider's 200 pixels is 50, so the fill covers 220..270 and the handle is
    // centred on the fill's end at 270. At 1 the fill reaches 420.
    slider.set_value(0.25f);

    engine::Object& field_object = child(root, "Field", {200, 40}, {0, 100});
    auto& field = field_object.add_component<engine::InputField>();
    field.text = "abc";
    field.content_type = engine::ContentType::Password;
    auto& shown = child(field_object, "Text", {200, 40}).add_component<engine::Text>();
    // Longer than the field's three characters on purpose of the count: the number of glyph quads
    // tells which of the two strings was drawn.
    shown.text = "placeholder text";
    shown.color = Color::yellow();
    field.text_component = engine::Weak<engine::Text>(&shown);

    render::UiDrawList list = build(root, {640, 480});
    EXPECT_GT(bounds(list, Color::green()).count, 0);
    const Bounds f = bounds(list, Color::red());
    EXPECT_NEAR(f.x0, 220.0f, 1e-3f);
    EXPECT_NEAR(f.x1, 270.0f, 1e-3f);
    const Bounds h = bounds(list, Color::blue());
    EXPECT_NEAR((h.x0 + h.x1) / 2.0f, 270.0f, 1e-3f);
    // Three asterisks: three quads of one glyph.
    std::vector<engine::Vec2> uvs;
    for (const auto& v : list.vertices)
        if (engine::approx_equal(v.color, Color::yellow())) uvs.push_back(v.uv);
    // Three characters at four vertices each. It has to be an ASSERT, since the lines below index
    // up to 8. Entries 0, 4 and 8 are the first corners of the three quads, and equal uvs there
    // mean the same glyph in the atlas, which the letters a, b and c would not give.
    ASSERT_EQ(uvs.size(), 12u);
    EXPECT_EQ(uvs[0], uvs[4]);
    EXPECT_EQ(uvs[0], uvs[8]);

    toggle.set_is_on(false);
    slider.set_value(1.0f);
    list = build(root, {640, 480});
    EXPECT_EQ(bounds(list, Color::green()).count, 0);
    EXPECT_NEAR(bounds(list, Color::red()).x1, 420.0f, 1e-3f);
    // Switched off, the field leaves its label to show its own text.
    field.set_enabled(false);
    list = build(root, {640, 480});
    // More than 12 vertices means more than three glyphs, so the masked text is gone and the
    // label's own string is back.
    EXPECT_GT(bounds(list, Color::yellow()).count, 12);
}

// The second half pins down what a shaped text depends on: its string, its rect and its font size,
// but not its colour.
TEST_F(UiBuilderTest, TextLandsInItsRectAndIsShapedOnce) {
    engine::Object& root = make_canvas(engine::CanvasRenderMode::ScreenSpaceOverlay);
    root.get_component<engine::Canvas>()->scale_factor = 2.0f;
    engine::Object& label_object = child(root, "Label", {200, 50}, {0, 0});  // pixels 120..520 x 190..290 on 640 x 480
    auto& label = label_object.add_component<engine::Text>();
    label.text = "Centred words";
    label.font_size = 16;
    label.alignment = engine::TextAnchor::MiddleCenter;
    label.color = Color::white();

    // Later checks compare with this starting count, so they measure the work done by these builds
    // and nothing before them.
    const std::uint64_t shaped = text.shape_count();
    render::UiDrawList list = build(root, {640, 480});
    EXPECT_EQ(text.shape_count(), shaped + 1);
    ASSERT_EQ(list.commands.size(), 1u);
    EXPECT_EQ(list.commands[0].texture, text.atlas_texture());
    const Bounds b = bounds(list);
    EXPECT_GE(b.x0, 120.0f);
    EXPECT_LE(b.x1, 520.0f);
    EXPECT_GE(b.y0, 190.0f);
    EXPECT_LE(b.y1, 290.0f);
    // The tolerances are loose because the bounds follow the glyph quads, not the line's box:
    // letters with ascenders but no descenders sit a little above the middle.
    EXPECT_NEAR((b.x0 + b.x1) / 2.0f, 320.0f, 4.0f);
    EXPECT_NEAR((b.y0 + b.y1) / 2.0f, 240.0f, 8.0f);

    // Frames with nothing changed, or only the colour, shape nothing.
    for (int frame = 0; frame < 5; ++frame) {
        build(root, {640, 480});
        // Ending the frame between builds shows that a shaped text still in use survives the turn
        // of a frame and is not shaped again.
        text.end_frame();
    }
    label.color = Color::red();
    build(root, {640, 480});
    EXPECT_EQ(text.shape_count(), shaped + 1);
    label.text = "Other words";
    build(root, {640, 480});
    EXPECT_EQ(text.shape_count(), shaped + 2);
    // The text is unchanged, but the rect it is laid out in is not, so the cached result no longer
    // applies. The count rises by exactly one, as it does for the new string and the new font
    // size.
    label_object.get_component<engine::RectTransform>()->size_delta = {150, 50};
    build(root, {640, 480});
    EXPECT_EQ(text.shape_count(), shaped + 3);
    label.font_size = 20;
    build(root, {640, 480});
    EXPECT_EQ(text.shape_count(), shaped + 4);
}

// A best-fit label is drawn at the largest size, down to its floor, at which
// it fits its rect; a text that fits keeps its size, and a plain label runs
// past its rect as before.
TEST_F(UiBuilderTest, ABestFitLabelShrinksIntoItsRectDownToItsFloor) {
    struct Case {
        const char* name;
        const char* text;
        bool best_fit;
        bool wrap;
        bool inside;  // every glyph within the rect
        bool shrunk;  // drawn smaller than the same text at its own size
    };
    const Case cases[] = {
        {"fits as it is", "Short", true, true, true, false},
        {"two lines too many", "Question: which room has the warm floor?", true, true, true, true},
        {"one line too wide", "Question: which room has the warm floor?", true, false, true, true},
        {"one long word", "Supercalifragilisticexpialidocious", true, true, true, true},
        {"a plain label runs past", "Question: which room has the warm floor?", false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This world hides the fixture's member, so each case starts with a single canvas and
        // label. That is also why the canvas is set up by hand: make_canvas would put it in the
        // fixture's world. The builder and its text engine are still shared between the cases.
        engine::World world;
        engine::Object& root = world.create_object("Canvas");
        root.add_component<engine::Canvas>().render_mode = engine::CanvasRenderMode::ScreenSpaceOverlay;
        root.add_component<engine::RectTransform>();
        // 300 x 40 pixels about the middle of a 640 x 480 screen.
        engine::Object& label_object = child(root, "Title", {300, 40});
        auto& label = label_object.add_component<engine::Text>();
        label.text = c.text;
        label.font_size = 24;
        label.alignment = engine::TextAnchor::MiddleLeft;
        label.word_wrap = c.wrap;
        label.best_fit = c.best_fit;
        label.min_font_size = 12;
        const render::UiDrawList fitted_list = build(root, {640, 480});
        const Bounds fitted = bounds(fitted_list);
        ASSERT_GT(fitted.count, 0);
        // The rect is 150 pixels either side of 320 and 20 either side of 240, so 170..470 by
        // 220..260. Half a pixel of slack allows for glyph quads that reach slightly past the
        // edge.
        const bool inside = fitted.x0 >= 170.0f - 0.5f && fitted.x1 <= 470.0f + 0.5f && fitted.y0 >= 220.0f - 0.5f &&
                            fitted.y1 <= 260.0f + 0.5f;
        EXPECT_EQ(inside, c.inside) << fitted.x0 << ".." << fitted.x1 << " x " << fitted.y0 << ".." << fitted.y1;
        // The same text at its own size: its tallest glyph, against the fitted one's.
        label.best_fit = false;
        // Built after the fitted list was stored, with best fit switched off on the same label, so
        // font, string and wrapping are identical and the size is the one difference. A drop of
        // more than 5 percent counts as shrunk; otherwise the heights must agree within half a
        // pixel.
        const float own = tallest_glyph(build(root, {640, 480}));
        const float drawn = tallest_glyph(fitted_list);
        if (c.shrunk)
            EXPECT_LT(drawn, own * 0.95f);
        else
            EXPECT_NEAR(drawn, own, 0.5f);
    }
    // The floor holds: a text too long for the rect at any size keeps it.
    engine::World world;
    engine::Object& root = world.create_object("Canvas");
    root.add_component<engine::Canvas>().render_mode = engine::CanvasRenderMode::ScreenSpaceOverlay;
    root.add_component<engine::RectTransform>();
    auto& label = child(root, "Title", {40, 20}).add_component<engine::Text>();
    label.text = "A title far too long for so small a bar, at any size it may take";
    label.font_size = 24;
    label.best_fit = true;
    label.min_font_size = 12;
    // The expected extent is not written as a number. The same label is drawn again as a plain one
    // at size 12 and both must match, so the test holds whatever font is used. Comparing width as
    // well as height also catches a different line break.
    const Bounds floor = bounds(build(root, {640, 480}));
    label.best_fit = false;
    label.font_size = 12;
    const Bounds at_floor = bounds(build(root, {640, 480}));
    EXPECT_NEAR(floor.y1 - floor.y0, at_floor.y1 - at_floor.y0, 0.5f);
    EXPECT_NEAR(floor.x1 - floor.x0, at_floor.x1 - at_floor.x0, 0.5f);
}

// Expected order: the nested canvas at -1, the world-space one at its default order, then the back
// canvas at 5. The inactive canvas contributes no list at all, hence three and not four.
TEST_F(UiBuilderTest, EveryCanvasMakesItsOwnListInSortingOrder) {
    engine::Object& back = make_canvas(engine::CanvasRenderMode::ScreenSpaceOverlay);
    back.get_component<engine::Canvas>()->sorting_order = 5;
    image(child(back, "Back", {10, 10}), Color::red());
    engine::Object& nested = child(back, "Nested", {10, 10});
    // The object already has a rect from child, so adding a Canvas is enough to give its subtree a
    // list of its own. Its order of -1 puts it before the canvas it sits in.
    nested.add_component<engine::Canvas>().sorting_order = -1;
    image(child(nested, "InNested", {10, 10}), Color::green());
    engine::Object& panel = make_canvas(engine::CanvasRenderMode::WorldSpace);
    image(child(panel, "Panel", {10, 10}), Color::blue());
    engine::Object& off = make_canvas(engine::CanvasRenderMode::ScreenSpaceOverlay);
    image(child(off, "Off", {10, 10}), Color::yellow());
    off.set_active(false);

    const std::vector<render::UiDrawList> lists = builder.build(world, {640, 480});
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(lists[0].sorting_order, -1);
    EXPECT_EQ(colour_runs(lists[0]), std::vector<Color>{Color::green()});
    EXPECT_EQ(lists[1].space, render::UiSpace::World);
    EXPECT_EQ(colour_runs(lists[2]), std::vector<Color>{Color::red()});  // the nested canvas is not drawn twice
}

// Goes all the way to pixels, to catch what vertex checks miss, such as the direction of a radial
// fill. Coordinates in the picture have y upwards, as in the draw list.
TEST_F(UiBuilderTest, RenderedLabelAndRadialFillReadInThePicture) {
    engine::Object& root = make_canvas(engine::CanvasRenderMode::ScreenSpaceOverlay);
    const Color background{0.1f, 0.1f, 0.2f, 1.0f};
    // Three rings at 0, 50 and 100 percent, clockwise from the top.
    const float amounts[] = {0.0f, 0.5f, 1.0f};
    for (int i = 0; i < 3; ++i) {
        // The screen's middle is 180, 120, so the centres are 180 - 120 + 70 * i, or 60, 130 and
        // 200, at y = 120 + 40 = 160. At 60 pixels wide the rings are 10 pixels apart and cannot
        // cover each other's probes.
        engine::Image& ring = image(child(root, "Fill", {60, 60}, {-120.0f + 70.0f * i, 40}), Color::yellow());
        ring.fill_method = engine::FillMethod::Radial360;
        ring.set_fill_amount(amounts[i]);
    }
    auto& label = child(root, "Label", {300, 60}, {0, -50}).add_component<engine::Text>();
    // Mixes Latin with an umlaut, Greek and Arabic, the last of which runs right to left, so more
    // than one script has to be drawn within the one label.
    label.text = "Hello, Wörld! Καλημέρα سلام";
    label.font_size = 20;
    label.alignment = engine::TextAnchor::MiddleCenter;
    label.color = Color::white();

    const render::UiDrawList list = build(root, {360, 240});
    RasterImage picture(360, 240, background);
    rasterize(list, picture);
    // Written to the working directory so the picture can be looked at; a failed write fails the
    // test too.
    EXPECT_TRUE(write_png(picture, "ui_label_and_fill.png"));

    auto is = [&](int x, int y, Color c) { return engine::approx_equal(picture.at(x, y), c, 0.02f); };
    // Ring centres at x = 60, 130, 200 and y = 160; probes 15 px left and right.
    EXPECT_TRUE(is(45, 160, background) && is(75, 160, background));  // 0 %
    // Half a turn clockwise from the top sweeps the right side, so the left probe must still show
    // the background. A fill running the other way would swap this result with the next one.
    EXPECT_TRUE(is(115, 160, background));                             // 50 %: left half empty
    EXPECT_TRUE(is(145, 160, Color::yellow()));                         //       right half filled
    EXPECT_TRUE(is(185, 160, Color::yellow()) && is(215, 160, Color::yellow()));  // 100 %
    // The label's rect (pixels 30..330 x 40..100) holds bright glyph pixels,
    // and nothing is drawn outside it.
    int bright = 0, stray = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 360; ++x) {
            // The label's centre is 180, 70 and its size 300 x 60, giving 30..330 by 40..100.
            // Pixels in the band of the rings, 130..190, are left out of both counts.
            const bool in_label = x >= 30 && x < 330 && y >= 40 && y < 100;
            const bool in_rings = y >= 130 && y < 190;
            if (is(x, y, background)) continue;
            if (in_label) ++bright;
            else if (!in_rings) ++stray;
        }
    EXPECT_GT(bright, 300);
    EXPECT_EQ(stray, 0);
}

// Without a texture the image yields no vertices at all, not a plain white quad. Once a texture is
// set it is one quad of four vertices, and the command refers to the very same texture object.
TEST_F(UiBuilderTest, RawImageDrawsItsTextureOrNothing) {
    engine::Object& root = make_canvas(engine::CanvasRenderMode::ScreenSpaceOverlay);
    auto& raw = child(root, "Logo", {100, 40}).add_component<engine::RawImage>();
    EXPECT_TRUE(build(root, {640, 480}).vertices.empty());
    // 2 x 2 pixels at four bytes each make the 16 bytes, all of them 255.
    raw.texture = std::make_shared<engine::Texture>(engine::Texture{"logo", 2, 2, std::vector<std::uint8_t>(16, 255), 0});
    const render::UiDrawList list = build(root, {640, 480});
    ASSERT_EQ(list.commands.size(), 1u);
    EXPECT_EQ(list.commands[0].texture, raw.texture);
    EXPECT_EQ(bounds(list).count, 4);
}

// Pointer targets: what an overlay draws with a collider on its object takes
// the pointer where it is drawn - the last drawn on top, masks applied,
// world-space canvases and disabled colliders left out, and a target that
// went away since the build skipped.
TEST_F(UiBuilderTest, OverlayTargetsAreHitWhereTheyAreDrawn) {
    engine::Object& root = make_canvas(engine::CanvasRenderMode::ScreenSpaceOverlay);
    engine::Object& button = child(root, "Button", {100, 40});  // pixels 270..370 x 220..260 on 640 x 480
    image(button, Color::grey());
    button.add_component<engine::BoxCollider>();
    engine::Object& cover = child(root, "Cover", {100, 40}, {50, 0});  // 320..420, drawn after the button
    // Has a collider but no image, and still takes the pointer. It overlaps the button between 320
    // and 370.
    cover.add_component<engine::BoxCollider>();
    engine::Object& view = child(root, "View", {100, 100}, {0, -150});  // 270..370 x 40..140, a mask
    view.add_component<engine::ScrollRect>();
    engine::Object& inside = child(view, "Inside", {100, 300});  // runs past the mask
    inside.add_component<engine::BoxCollider>();
    engine::Object& world_root = make_canvas(engine::CanvasRenderMode::WorldSpace);
    // Large enough to cover the screen if it were counted, so the probes that expect nothing, such
    // as 200, 240, would hit it.
    child(world_root, "WorldButton", {1000, 1000}).add_component<engine::BoxCollider>();
    engine::Object& top_root = make_canvas(engine::CanvasRenderMode::ScreenSpaceOverlay);
    top_root.get_component<engine::Canvas>()->sorting_order = 5;
    engine::Object& popup = child(top_root, "Popup", {40, 40}, {-250, 150});  // 50..90 x 370..410
    popup.add_component<engine::BoxCollider>();
    // Sits exactly beneath the popup but in the canvas with the lower sorting order, so the popup
    // wins although this object was created later.
    engine::Object& under = child(root, "Under", {40, 40}, {-250, 150});
    under.add_component<engine::BoxCollider>();

    // The lists are not needed here. The call matters because it fills the world's UI layout,
    // which the hit tests read.
    builder.build(world, {640, 480});
    auto hit_test = [&](Vec2 at) -> const engine::Object* {
        const auto hit = world.ui_layout().hit_screen(at);
        return hit ? hit->target : nullptr;
    };
    struct Case {
        Vec2 at;
        const engine::Object* expected;
    };
    // At 340, 240 the button and the cover overlap and the later one wins. Unmasked, the tall
    // child would reach from -60 to 240, so 320, 160 lies on it but above the mask's edge at 140
    // and must give nothing, while 320, 100 is inside the mask.
    for (const Case& c : {Case{{290, 240}, &button}, Case{{340, 240}, &cover}, Case{{410, 250}, &cover},
                          Case{{200, 240}, nullptr}, Case{{320, 100}, &inside}, Case{{320, 160}, nullptr},
                          Case{{70, 390}, &popup}, Case{{5, 5}, nullptr}})
        EXPECT_EQ(hit_test(c.at), c.expected) << c.at.x << ", " << c.at.y;

    // Changed since the build: a collider switched off, an object hidden.
    cover.get_component<engine::BoxCollider>()->set_enabled(false);
    popup.set_active(false);
    // The lookup passes over a target that is gone and goes on to the one below it: the button
    // under the cover, the lower canvas's object under the popup. At 410, 250 there was nothing
    // beneath the cover, so the result is null.
    EXPECT_EQ(hit_test({340, 240}), &button);
    EXPECT_EQ(hit_test({70, 390}), &under);
    EXPECT_EQ(hit_test({410, 250}), nullptr);
}

}  // namespace
}  // namespace render_test
