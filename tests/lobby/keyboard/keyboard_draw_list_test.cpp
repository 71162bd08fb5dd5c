// The sign-in panel and the virtual keyboard through the renderer's UI
// builder on an overlay canvas, with real text, rasterised on the CPU to a
// PNG (build folder) and probed with a tolerance.
#include <gtest/gtest.h>

#include "engine/canvas.h"
#include "engine/rect_transform.h"
#include "keyboard_fixture.h"
#include "render/ui/ui_builder.h"
#include "render/ui/ui_raster.h"

namespace keyboard_test {
namespace {

TEST_F(KeyboardFixture, KeyboardDrawListShowsKeysLabelsAndTheMaskedPassword) {
    build_keyboard();
    kb.name->OculusAction();
    for (const char* key : {"d", "e", "m", "o"}) click(key);
    kb.password->OculusAction();
    for (const char* key : {"s", "e", "c", "r", "e", "t"}) click(key);

    engine::Object& canvas_object = world.create_object("Canvas");
    auto& canvas = canvas_object.add_component<engine::Canvas>();
    canvas.render_mode = engine::CanvasRenderMode::ScreenSpaceOverlay;
    canvas.scale_mode = engine::CanvasScaleMode::ScaleWithScreenSize;
    canvas.reference_resolution = {1280.0f, 720.0f};
    canvas_object.add_component<engine::RectTransform>();
    engine::Object* root = panel.user_login_panel->parent();
    ASSERT_TRUE(root->set_parent(&canvas_object, false));

    render::FontRegistry fonts;
    render::TextEngine text{fonts};
    render::UiBuilder builder{text};
    const render::UiDrawList list = builder.build_canvas(canvas, {1280.0f, 720.0f});
    const engine::Color background{0.06f, 0.06f, 0.06f, 1.0f};
    render_test::RasterImage picture(1280, 720, background);
    render_test::rasterize(list, picture);
    ASSERT_TRUE(render_test::write_png(picture, "virtual_keyboard_draw_list.png"));

    auto near = [&](int x, int y, engine::Color c) { return engine::approx_equal(picture.at(x, y), c, 0.03f); };
    // Where the layout put a rect's centre, in the picture's pixels (the
    // canvas's centre at the origin of the world).
    auto centre = [](const engine::Object& o) {
        const engine::Vec3 p = o.transform().position();
        return engine::Vec2{640.0f + p.x, 360.0f + p.y};
    };
    // A key's corner shows the key colour; the keyboard's panel shows between keys.
    const engine::Vec2 q = centre(*kb.key("q"));
    EXPECT_TRUE(near(static_cast<int>(q.x) - 15, static_cast<int>(q.y) + 15, kb.keys->default_color));
    EXPECT_FALSE(near(static_cast<int>(q.x) + 20, static_cast<int>(q.y), kb.keys->default_color));
    EXPECT_EQ(line(), "password ******");
    // The typed user name is drawn in its field: dark glyph pixels inside the
    // field's left part, none in its empty right part.
    const engine::Vec2 f = centre(panel.name->object());
    auto dark_in = [&](int x0, int x1) {
        int dark = 0;
        for (int x = x0; x < x1; ++x)
            for (int y = static_cast<int>(f.y) - 10; y < static_cast<int>(f.y) + 10; ++y)
                dark += picture.at(x, y).r < 0.5f ? 1 : 0;
        return dark;
    };
    EXPECT_GT(dark_in(static_cast<int>(f.x) - 145, static_cast<int>(f.x) - 90), 20);
    EXPECT_EQ(dark_in(static_cast<int>(f.x), static_cast<int>(f.x) + 140), 0);
}

}  // namespace
}  // namespace keyboard_test
