// A hotspot's web panel drawn by the renderer: the page's corners land on the
// panel's corners as the viewer in front of it sees them (not mirrored, not
// upside down), the same corners the click points name.
#include <gtest/gtest.h>

#include <memory>

#include "engine/object.h"
#include "engine/world.h"
#include "hotspots/webview/WebViewZarn.h"
#include "hotspots/webview/web_hotspot_seams.h"
#include "platform/device/fake_device_layer.h"
#include "platform/webview/fake_web_view.h"
#include "render_fixture.h"

namespace {

class InfoHotspot : public engine::Component, public hotspots::WebHotspotKind {
public:
    Hotspot_Type Web_Hotspot_Type() const override { return Hotspot_Type::INFO; }
};

class WebPanelRenderTest : public render_test::RenderTest {};

TEST_F(WebPanelRenderTest, ThePageShowsUprightOnItsPanel) {
    engine::World world;
    auto web = std::make_shared<platform::FakeWebViewService>();
    world.add_frame_pump([web] { web->pump(); });
    render_test::add_camera(world, {0.0f, 0.0f, 1.0f}, 60.0f);
    // The hotspot's layout: the panel three levels below it, in front of the
    // viewer, in a pop-up laid out in pixels (1260 to the world unit here).
    engine::Object& hotspot = world.create_object("Hotspot");
    hotspot.transform().set_position({0.0f, 0.0f, 2.5f});
    hotspot.transform().look_at({0.0f, 0.0f, 0.0f});  // hotspots face the origin: forward at the viewer
    InfoHotspot& info = hotspot.add_component<InfoHotspot>();
    engine::Object& popup = world.create_object("Popup", &hotspot);
    const float unit = 1.0f / hotspots::kWebViewPixelsPerUnit;
    popup.transform().set_local_scale({unit, unit, unit});
    engine::Object& webview = world.create_object("webview", &world.create_object("Panel", &popup));
    WebViewZarn& panel = webview.add_component<WebViewZarn>(hotspots::WebViewServices{web, nullptr});
    panel.generic_hotspot = engine::Weak<engine::Component>(&info);
    ASSERT_TRUE(panel.Init("<p>page</p>", "", 1.0f, 1.0f).ok());
    platform::FakeWebView* view = web->last();
    // A 2 x 2 page, rows top-down: red green / blue yellow.
    view->frame_.width = 2;
    view->frame_.height = 2;
    view->frame_.rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 0, 255};
    view->frame_.serial = 1;
    world.run_frame(1.0f / 60.0f);
    panel.page_texture()->filter = engine::FilterMode::Point;

    const engine::Texture image = render(world, 200, 200);
    render_test::keep_screenshot(image, "web_panel");
    // The panel spans about 58 px around the centre; probe 12 px into each quadrant.
    // Rows are bottom-up: y 112 is the upper half of the picture.
    EXPECT_TRUE(render_test::near(render_test::pixel(image, 88, 112), engine::Color{1, 0, 0, 1}));   // top left
    EXPECT_TRUE(render_test::near(render_test::pixel(image, 112, 112), engine::Color{0, 1, 0, 1}));  // top right
    EXPECT_TRUE(render_test::near(render_test::pixel(image, 88, 88), engine::Color{0, 0, 1, 1}));    // bottom left
    EXPECT_TRUE(render_test::near(render_test::pixel(image, 112, 88), engine::Color{1, 1, 0, 1}));   // bottom right
}

}  // namespace
