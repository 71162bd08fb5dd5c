// A video hotspot's open panel drawn by the renderer, as the player's
// world-space hotspot canvas draws it: the play glyph before a click and the
// pause glyph after one (the click sent through the mouse pointer), and the
// timeline's played part growing with the video time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/camera.h"
#include "engine/canvas.h"
#include "hotspots/VideoControls.h"
#include "hotspots/interaction_fixture.h"
#include "platform/video/fake_video_player.h"
#include "platform/window/offscreen_gl_context.h"
#include "render/renderer.h"
#include "render/text/font_registry.h"
#include "render/text/text_engine.h"
#include "render/ui/ui_builder.h"
#include "render_fixture.h"

namespace {

// Screen size, render target and the projection in at() all take these two, so a world point and
// its pixel agree only while every user shares them.
constexpr int kWidth = 640, kHeight = 360;
// Full vertical angle in degrees. It is narrow so the panel fills much of the picture: at depth 3
// a world unit spans about 379 pixels.
constexpr float kFov = 18.0f;

class VideoPanelRender : public hotspot_test::InteractionScene {
protected:
    // Makes one GL context for the whole suite and returns early if it exists. A failed creation
    // leaves the pointer null, which SetUp checks before each test.
    static void SetUpTestSuite() {
        if (context()) return;
        auto made = platform::OffscreenGlContext::create();
        ASSERT_TRUE(made.ok()) << made.error().describe();
        context() = std::move(*made);
    }
    // Returned by reference so SetUpTestSuite can fill the slot that later calls read.
    static std::unique_ptr<platform::OffscreenGlContext>& context() {
        static std::unique_ptr<platform::OffscreenGlContext> shared;
        return shared;
    }

    void SetUp() override {
        ASSERT_TRUE(context() && context()->make_current());
        InteractionScene::SetUp();
        creator->object().add_component<engine::Canvas>().render_mode = engine::CanvasRenderMode::WorldSpace;
        // The caller owns the player; the test keeps a raw pointer to move its clock, valid only
        // as long as that owner keeps it alive.
        creator->services.video.make_video_player = [this](engine::Vec3) -> std::unique_ptr<platform::VideoPlayer> {
            auto p = std::make_unique<platform::FakeVideoPlayer>();
            p->set_stream_length(30.0);
            player = p.get();
            return p;
        };
        creator->services.video.make_hosted_player = [] { return std::unique_ptr<hotspots::HostedVideoPlayer>(); };
        add_media(42, "https://cdn.example/clip.mp4");
        world.set_screen_size({static_cast<float>(kWidth), static_cast<float>(kHeight)});
        camera = &render_test::add_camera(world, {0.0f, 0.0f, 1.0f}, kFov);
    }
    // The renderer goes before the scene is torn down, while the shared context still exists to
    // release its GL objects.
    void TearDown() override {
        renderer.reset();
        InteractionScene::TearDown();
    }

    // The renderer is made on the first draw and kept for later ones, while the UI is rebuilt from
    // the world each time, so a picture shows the state at the call.
    engine::Texture draw(const std::string& name) {
        if (!renderer) renderer = std::make_unique<render::Renderer>(render::RendererOptions{0});
        render::RenderTarget target(kWidth, kHeight);
        renderer->render_frame(world, ui.build(world, {static_cast<float>(kWidth), static_cast<float>(kHeight)}),
                               target);
        engine::Texture image = target.read_pixels();
        render_test::keep_screenshot(image, name);
        return image;
    }
    // The pixel (rows bottom-up) where a world point shows.
    engine::Color at(const engine::Texture& image, engine::Vec3 point) const {
        // Uses the camera's current rotation, so probe with the same view the image was drawn
        // with. A point 0.1 right of the axis at depth 3 lands at x = 320 + 0.1 / 3 * 1136.5,
        // rounded to 358.
        const engine::Vec3 p = camera->transform().inverse_transform_point(point);
        // Dividing by 360 both halves the angle and turns it to radians: 180 / tan(9 degrees) is
        // about 1136.5 pixels, used for x and y alike.
        const float focal = (kHeight / 2.0f) / std::tan(kFov * 3.14159265f / 360.0f);
        const int x = static_cast<int>(std::lround(kWidth / 2.0f + p.x / p.z * focal));
        const int y = static_cast<int>(std::lround(kHeight / 2.0f + p.y / p.z * focal));
        // A function that returns a value cannot use ASSERT, so the clamp below keeps the read
        // inside the image after a failure.
        EXPECT_TRUE(x >= 0 && x < kWidth && y >= 0 && y < kHeight) << x << ", " << y;
        return render_test::pixel(image, std::clamp(x, 0, kWidth - 1), std::clamp(y, 0, kHeight - 1));
    }
    // A point of a control in its own layout units from its centre.
    static engine::Vec3 on(const engine::Object& control, float x, float y) {
        return control.transform().transform_point({x, y, 0.0f});
    }
    static bool whiteish(engine::Color c) { return c.r > 0.8f && c.g > 0.8f && c.b > 0.8f; }

    platform::FakeVideoPlayer* player = nullptr;
    engine::Camera* camera = nullptr;
    std::unique_ptr<render::Renderer> renderer;
    // Order matters: text holds fonts and ui holds text, so each is built after what it uses and
    // destroyed before it.
    render::FontRegistry fonts;
    render::TextEngine text{fonts};
    render::UiBuilder ui{text};
};

TEST_F(VideoPanelRender, PlayAndPauseSwapAndTheTimelineFills) {
    auto r = add_kind("98", "Clip");
    r->x = "0";
    r->y = "0";
    r->z = "3";
    // 42 is the media id registered in SetUp.
    r->popup_text = R"(<iframe width="560" height="315" src="media/video/42">)";
    build();
    Generic_Hotspot& hs = get("Clip");
    VideoControls& c = *hs.object().get_component<VideoControls>();
    hotspot_test::hfai(hs).Open_Popup();
    step(1.0f);
    reticle->object().set_active(false);  // its dot sits where the probes look

    // The play glyph's middle is lit, the pause glyph's is the gap between its bars.
    engine::Object& play = *c.play_btn;
    engine::Object& pause = *c.pause_btn;
    const engine::Object& track = *c.handle_slide_area_rect->object().find_child("Track");
    // Probes at minus and plus a quarter width sit on either side of the track's middle.
    const float quarter = c.handle_slide_area_rect->rect_width() / 4.0f;
    engine::Texture before = draw("video_panel_stopped");
    EXPECT_TRUE(whiteish(at(before, on(play, 0.0f, 0.0f))));
    EXPECT_FALSE(whiteish(at(before, on(play, 9.0f, 9.0f)))) << "outside the triangle";
    // Kept to compare with the unplayed part later.
    const engine::Color grey = at(before, on(track, -quarter, 0.0f));
    EXPECT_TRUE(render_test::near(grey, engine::Color::from_bytes(0x80, 0x80, 0x80), 0.05f));

    // A click through the mouse pointer at the play button.
    camera->transform().set_rotation(engine::Quat::look_rotation(play.transform().position().normalized()));
    // One frame runs with the pointer over the button before the click is sent.
    world.input().move_mouse_to({kWidth / 2.0f, kHeight / 2.0f});
    world.run_frame(0.01f);
    world.input().click_mouse({kWidth / 2.0f, kHeight / 2.0f});
    world.run_frame(0.01f);
    ASSERT_TRUE(c.playing);
    // Back to the first picture's view, so both are probed alike.
    camera->transform().set_rotation(engine::Quat::identity());
    step(1.2f);
    // 15 of the 30 seconds set in SetUp puts the end of the fill near the track's middle.
    player->advance(15.0);
    step(1.1f);  // the once-a-second step moves the timeline

    engine::Texture playing = draw("video_panel_playing");
    EXPECT_FALSE(whiteish(at(playing, on(pause, 0.0f, 0.0f)))) << "the gap between the bars";
    // A dark gap alone would also pass with no glyph drawn; the lit bar rules that out.
    EXPECT_TRUE(whiteish(at(playing, on(pause, -5.0f, 0.0f)))) << "the left bar";
    const engine::Color red = engine::Color::from_bytes(0xE0, 0x30, 0x30);
    EXPECT_TRUE(render_test::near(at(playing, on(track, -quarter, 0.0f)), red, 0.05f)) << "played";
    EXPECT_TRUE(render_test::near(at(playing, on(track, quarter, 0.0f)), grey, 0.05f)) << "still to play";
}

}  // namespace
