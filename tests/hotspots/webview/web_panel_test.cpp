// WebViewZarn: the panel it makes, what it loads by kind and when, the page
// frame on the panel's texture and the gyroscope turn; the developer pieces.
#include <gtest/gtest.h>

#include "base/log.h"
#include "engine/mesh_renderer.h"
#include "engine/rect_transform.h"
#include "engine/widgets.h"
#include "hotspots/webview/ContentTextFitter.h"
#include "hotspots/webview/KeshHtmlParser.h"
#include "hotspots/webview/Zarn_WebView_Adapter.h"
#include "support/temp_folder.h"
#include "web_hotspot_fixture.h"

#include <filesystem>
#include <fstream>

namespace {

using web_test::kDt;

// Drives WebViewZarn through the shared fixture, with a fake web view service and a fake device in
// place of the real ones. A test builds a hotspot, calls Init on its panel and then steps the
// World, since the fixture pumps the service from the frames it runs. Results are read back from
// the fakes (the views made, their loads, the rendering flag) and from the scene objects under the
// panel. The last test uses a World of its own and checks two label components that need no web
// view.
class WebPanelTest : public web_test::WebHotspotTest {};

TEST_F(WebPanelTest, InitMakesTheViewAndItsPanelAtTheAuthoredSize) {
    web_test::WebHotspot h = make_hotspot("Hotspot", Hotspot_Type::INFO);
    // Init takes its size in units of 1260 pixels, so 800/1260 by 600/1260 has to come back as a
    // view of exactly 800 x 600 pixels, though the quotients are not exact as floats.
    ASSERT_TRUE(h.panel->Init("<p>hi</p>", "", 800.0f / 1260.0f, 600.0f / 1260.0f).ok());
    ASSERT_EQ(web_->made.size(), 1u);
    EXPECT_EQ(web_->made[0].width, 800);
    EXPECT_EQ(web_->made[0].height, 600);

    engine::Object* view = h.panel->object().child(0);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->name(), "WebView");
    EXPECT_TRUE(engine::approx_equal(view->transform().local_position(), {0.0f, 0.0f, 0.5f}));
    // The view is mirrored in y as well as turned round, and clicks are worked out from positions
    // local to the surface below it, so a change of sign here would also move the click points.
    EXPECT_TRUE(engine::approx_equal(view->transform().local_scale(), {1.0f, -1.0f, 1.0f}));
    // It faces its parent: its forward points back at the panel's origin.
    EXPECT_TRUE(engine::approx_equal(view->transform().forward(), {0.0f, 0.0f, -1.0f}, 1e-3f));
    engine::Object* surface = h.panel->surface();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->parent(), view);
    // The page at its authored size where the panel is laid out in pixels.
    EXPECT_TRUE(engine::approx_equal(surface->transform().local_scale(), {800.0f, 600.0f, 1.0f}));
    EXPECT_EQ(surface->tag(), "WebView");
    EXPECT_NE(surface->get_component<Zarn_WebView_Adapter>(), nullptr);

    // One panel per hotspot.
    EXPECT_FALSE(h.panel->Init("<p>again</p>", "", 0.5f, 0.5f).ok());
    // The refused second call must not have asked the service for another view.
    EXPECT_EQ(web_->made.size(), 1u);
}

TEST_F(WebPanelTest, ContentLoadsByKindOnceTheViewIsReady) {
    test_support::TempFolder story;
    std::filesystem::create_directories(story / "media");
    // The stream is a temporary, so the page is written out and closed by the end of this
    // statement, before any panel looks for it.
    std::ofstream(story / "media/quiz.html") << "<p>quiz</p>";
    struct Case {
        Hotspot_Type kind;
        const char* html;
        std::string h5p;
        const char* load_kind;  // "" = nothing loads
        std::string content;
    };
    const Case cases[] = {
        {Hotspot_Type::INFO, "<p>Welcome</p>", "", "html", "<p>Welcome</p>"},
        {Hotspot_Type::URL, "http://127.0.0.1:8000/page.html", "", "url", "http://127.0.0.1:8000/page.html"},
        {Hotspot_Type::H5P, "", "file://" + (story / "media/quiz.html"), "local", story / "media/quiz.html"},
        {Hotspot_Type::IMAGE, "<p>x</p>", "", "", ""},
        {Hotspot_Type::VIDEO, "http://127.0.0.1/x", "", "", ""},
        // Refused by the web view: addresses that are not web pages, and a
        // local page outside the media folder.
        {Hotspot_Type::URL, "javascript:alert(document.cookie)", "", "", ""},
        {Hotspot_Type::URL, "file:///etc/passwd", "", "", ""},
        {Hotspot_Type::URL, "", "", "", ""},
        {Hotspot_Type::H5P, "", "file://" + (story / "media/../secret.html"), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.html) + " " + c.h5p);
        web_test::WebHotspot h = make_hotspot("Hotspot", c.kind);
        h.panel->h5p_folder = story / "media";
        // Set before Init and before any frame, so that readiness comes only from fire_initialized
        // below.
        web_->hold_initialized = true;
        ASSERT_TRUE(h.panel->Init(c.html, c.h5p, 0.5f, 0.5f).ok());
        platform::FakeWebView* view = web_->last();
        ASSERT_NE(view, nullptr);
        world_.run_frames(3, kDt);
        EXPECT_TRUE(view->loads.empty()) << "nothing before the view is ready";
        view->fire_initialized();
        world_.run_frames(3, kDt);
        if (*c.load_kind == '\0') {
            EXPECT_TRUE(view->loads.empty());
            // With nothing loaded the panel reports NONE, not the kind it was asked for.
            EXPECT_EQ(h.panel->loaded_kind(), Hotspot_Type::NONE);
        } else {
            ASSERT_EQ(view->loads.size(), 1u);
            EXPECT_EQ(view->loads[0].kind, c.load_kind);
            EXPECT_EQ(view->loads[0].content, c.content);
            EXPECT_EQ(h.panel->loaded_kind(), c.kind);
        }
        // The World owns the hotspot, so without this it would stay on beside the next case's.
        h.hotspot->object().destroy();
        world_.run_frame(kDt);
    }
}

TEST_F(WebPanelTest, ARefusedAddressIsLoggedAndLeavesThePanelBlank) {
    web_test::WebHotspot h = make_hotspot("Hotspot", Hotspot_Type::URL);
    // Capturing starts before Init, so the line is found whether it is logged there or in a later
    // frame.
    base::LogCapture log;
    // A refused address is no failure of Init: the view is still made at full size and simply gets
    // no load.
    ASSERT_TRUE(h.panel->Init("javascript:alert(1)", "", 1000.0f / 1260.0f, 800.0f / 1260.0f).ok());
    world_.run_frames(2, kDt);
    EXPECT_EQ(web_->made[0].width, 1000);
    EXPECT_EQ(web_->made[0].height, 800);
    bool logged = false;
    for (const base::LogLine& line : log.lines())
        if (line.text.find("content refused") != std::string::npos) logged = true;
    EXPECT_TRUE(logged);
    EXPECT_TRUE(web_->last()->loads.empty());
}

TEST_F(WebPanelTest, InitFailsWithoutAServiceOrWithASizeOutOfRange) {
    engine::Object& o = world_.create_object("webview");
    WebViewZarn& alone = o.add_component<WebViewZarn>();
    EXPECT_FALSE(alone.Init("<p>x</p>", "", 0.5f, 0.5f).ok());
    web_test::WebHotspot h = make_hotspot("Hotspot", Hotspot_Type::INFO);
    // Only the width is bad here. NaN needs its own case because every ordered comparison with it
    // is false, so a plain "too small or too large" test would let it pass.
    for (float bad : {0.0f, -1.0f, 4.0f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_FALSE(h.panel->Init("<p>x</p>", "", bad, 0.5f).ok()) << bad;
    EXPECT_TRUE(web_->made.empty());
    // A failed Init leaves no half-built child behind on the panel.
    EXPECT_EQ(h.panel->object().child_count(), 0);
}

TEST_F(WebPanelTest, NewPageFramesReachThePanelTextureAndAHiddenPanelStopsDrawing) {
    web_test::WebHotspot h = make_hotspot("Hotspot", Hotspot_Type::INFO);
    ASSERT_TRUE(h.panel->Init("<p>x</p>", "", 2.0f / 1260.0f, 1.0f / 1260.0f).ok());
    platform::FakeWebView* view = web_->last();
    world_.run_frame(kDt);
    view->frame_.width = 2;
    view->frame_.height = 1;
    // One opaque red and one opaque blue pixel: 2 x 1 x 4 = 8 bytes, matching the width and height
    // above.
    view->frame_.rgba = {255, 0, 0, 255, 0, 0, 255, 255};
    view->frame_.serial = 1;
    world_.run_frame(kDt);
    engine::TextureHandle texture = h.panel->page_texture();
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width, 2);
    EXPECT_EQ(texture->height, 1);
    EXPECT_EQ(texture->pixels, view->frame_.rgba);
    // Comparing pixels could not reveal a second copy of the same bytes; the revision can.
    const std::uint64_t revision = texture->revision;
    world_.run_frames(3, kDt);
    EXPECT_EQ(texture->revision, revision) << "an unchanged frame is not copied again";
    auto* renderer = h.panel->surface()->get_component<engine::MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    // The material must hold the very same texture handle, so that later page frames show without
    // setting it again.
    EXPECT_EQ(renderer->materials.at(0)->main_texture(), texture);

    h.panel->object().set_active(false);
    // No frame runs in between, so the view has to stop within set_active itself.
    EXPECT_FALSE(view->rendering());
    h.panel->object().set_active(true);
    EXPECT_TRUE(view->rendering());
}

TEST_F(WebPanelTest, AnOpenPanelTurnsTheCameraByTheGyroscopeOncePerFrame) {
    engine::Object& camera = make_camera();
    device_->gyroscope = true;
    // Three different rates, so that swapped axes or signs would show in the result.
    device_->gyro_rate = {1.0f, 2.0f, 3.0f};
    web_test::WebHotspot a = make_hotspot("A", Hotspot_Type::INFO);
    web_test::WebHotspot b = make_hotspot("B", Hotspot_Type::INFO, {5, 0, 10});
    ASSERT_TRUE(a.panel->Init("<p>a</p>", "", 0.5f, 0.5f).ok());
    EXPECT_TRUE(device_->gyro_enabled) << "no VR device: the gyroscope is switched on";
    ASSERT_TRUE(b.panel->Init("<p>b</p>", "", 0.5f, 0.5f).ok());

    // Degrees about the camera's own axes: -x, -y, +z of the rate.
    engine::Quat expected = camera.transform().local_rotation();
    auto turn_once = [&] {
        // The rate is used as whole degrees per frame, not scaled by kDt: 1.0 turns by 1 degree,
        // not 0.1. Multiplying on the right turns about the camera's own, already turned axes, so
        // the order x, y, z matters.
        expected = (expected * engine::Quat::angle_axis(-1.0f, engine::Vec3::right())).normalized();
        expected = (expected * engine::Quat::angle_axis(-2.0f, engine::Vec3::up())).normalized();
        expected = (expected * engine::Quat::angle_axis(3.0f, engine::Vec3::forward())).normalized();
    };
    world_.run_frame(kDt);
    turn_once();
    EXPECT_TRUE(engine::approx_equal(camera.transform().local_rotation(), expected))
        << "two open panels turn the view once";

    a.panel->object().set_active(false);  // the other still turns it
    world_.run_frame(kDt);
    turn_once();
    EXPECT_TRUE(engine::approx_equal(camera.transform().local_rotation(), expected));

    b.panel->object().set_active(false);  // none open
    world_.run_frame(kDt);
    EXPECT_TRUE(engine::approx_equal(camera.transform().local_rotation(), expected));

    b.panel->object().set_active(true);
    // Panel b is open again, so the VR device alone keeps the view still. It appears after Init,
    // so the panel cannot rely on what it found then.
    device_->vr = true;  // a VR device turns the view itself
    world_.run_frame(kDt);
    EXPECT_TRUE(engine::approx_equal(camera.transform().local_rotation(), expected));
}

TEST(DeveloperPieces, TheParserShowsItsTextAndTheFitterSizesItsParentAfterAnInjection) {
    engine::World world;
    engine::Object& holder = world.create_object("Holder");
    engine::Text& label = world.create_object("Label", &holder).add_component<engine::Text>();
    KeshHtmlParser& parser = holder.add_component<KeshHtmlParser>();
    parser.html_text = "<b>hall</b>";
    parser.label = engine::Weak<engine::Text>(&label);
    world.run_frame(kDt);
    // The markup arrives as it stands, tags included.
    EXPECT_EQ(label.text, "<b>hall</b>");

    engine::RectTransform& my_rect = world.create_object("Panel").add_component<engine::RectTransform>();
    engine::RectTransform& label_rect = label.object().add_component<engine::RectTransform>();
    label_rect.set_size({120.0f, 40.0f});
    ContentTextFitter& fitter = holder.add_component<ContentTextFitter>();
    fitter.label = engine::Weak<engine::Text>(&label);
    fitter.label_rect = engine::Weak<engine::RectTransform>(&label_rect);
    fitter.my_rect = engine::Weak<engine::RectTransform>(&my_rect);
    fitter.text = "injected";
    fitter.horizontal_padding = 10.0f;
    fitter.vertical_padding = 6.0f;
    // The key press is what injects the text; setting the fields alone leaves the label as it was.
    world.input().tap_key(engine::Key::I);
    world.run_frame(kDt);
    EXPECT_EQ(label.text, "injected");
    // The text changes in the key's own frame, while the resize is a delayed call that is still
    // pending.
    EXPECT_TRUE(fitter.is_invoking("Update_Parent_Size"));
    world.run_for(0.15f, kDt);
    // Each padding is added once, not per side: 120 + 10 = 130 wide and 40 + 6 = 46 high.
    EXPECT_FLOAT_EQ(my_rect.rect_width(), 130.0f);
    EXPECT_FLOAT_EQ(my_rect.rect_height(), 46.0f);
}

}  // namespace
