// The hidden server-settings panel, opened by three taps on the logo, through
// the renderer's UI builder, rasterised on the CPU to a PNG and probed.
#include <gtest/gtest.h>

#include "engine/canvas.h"
#include "engine/event_trigger.h"
#include "engine/rect_transform.h"
#include "lobby/ServerSettingsPanel.h"
#include "lobby/signin/sign_in_fixture.h"
#include "render/ui/ui_builder.h"
#include "render/ui/ui_raster.h"

namespace {

using SettingsPanelRender = signin_test::SignInFixture;

TEST_F(SettingsPanelRender, SettingsPanelOpensOnTheThirdTapAndShowsItsFieldsAndError) {
    server_settings::ServerSettingsPanel settings_panel;
    configure = [&](signin::SignInPanel& p) {
        server_settings::ResetServices services;
        services.settings = settings;
        services.data_folder = data.path();
        settings_panel = server_settings::build_server_settings_panel(world, p, services, {});
    };
    build();
    auto* trigger = panel.logo->object().get_component<engine::EventTrigger>();
    ASSERT_NE(trigger, nullptr);
    for (int tap = 0; tap < 3; ++tap) trigger->raise(engine::PointerEvent::Click);
    ASSERT_TRUE(settings_panel.settings_panel->active_self());
    settings_panel.opener->domain_input_field->text = "abc";
    settings_panel.save->get_component<engine::EventTrigger>()->raise(engine::PointerEvent::Click);
    EXPECT_EQ(settings_panel.opener->debug_message->text, "Incorrect Server Address!");
    settings_panel.opener->ignore_ssl_toggle->set_is_on(true);  // greys the key captions
    EXPECT_EQ(settings_panel.opener->ssl_label->color, engine::Color::grey());

    engine::Object& canvas_object = world.create_object("Canvas");
    auto& canvas = canvas_object.add_component<engine::Canvas>();
    canvas.scale_mode = engine::CanvasScaleMode::ScaleWithScreenSize;
    canvas.reference_resolution = {1280.0f, 720.0f};
    canvas_object.add_component<engine::RectTransform>();
    ASSERT_TRUE(panel.user_login_panel->parent()->set_parent(&canvas_object, false));
    render::FontRegistry fonts;
    render::TextEngine text{fonts};
    render::UiBuilder builder{text};
    const render::UiDrawList list = builder.build_canvas(canvas, {1280.0f, 720.0f});
    render_test::RasterImage picture(1280, 720, {0.06f, 0.06f, 0.06f, 1.0f});
    render_test::rasterize(list, picture);
    ASSERT_TRUE(render_test::write_png(picture, "server_settings_panel.png"));

    // Red error text below the fields: some clearly red pixels on its line
    // (panel centre y = 360 - 70, error line 110 below it).
    int red = 0;
    for (int x = 460; x < 820; ++x)
        for (int y = 170; y < 190; ++y) {
            const engine::Color c = picture.at(x, y);
            red += c.r > 0.6f && c.g < 0.3f && c.b < 0.3f ? 1 : 0;
        }
    EXPECT_GT(red, 20);
}

}  // namespace
