// The video panel's controls, the gallery arrows and a hotspot's icon through the engine's own
// pointer paths: a mouse press and release over the control, the gaze
// pointer resting on it until the reticle's fill runs, and the controller
// ray's click. The camera stands at the scene's centre and turns to the
// control, so the mouse (at the screen centre) and the gaze hit it the way
// they do in the player.
#include <gtest/gtest.h>

#include "core/input/OculusController.h"
#include "engine/camera.h"
#include "hotspots/ImageGalleryControls.h"
#include "hotspots/VideoControls.h"
#include "interaction_fixture.h"
#include "platform/video/fake_video_player.h"

namespace hotspot_test {
namespace {

constexpr const char* kLocalSnippet = R"(<iframe width="560" height="315" src="media/video/42">)";

class PanelInput : public InteractionScene {
protected:
    void SetUp() override {
        InteractionScene::SetUp();
        hotspots::HotspotServices& s = creator->services;
        s.video.make_video_player = [this](engine::Vec3) -> std::unique_ptr<platform::VideoPlayer> {
            auto p = std::make_unique<platform::FakeVideoPlayer>();
            p->set_stream_length(30.0);
            player = p.get();
            return p;
        };
        s.video.make_hosted_player = [] { return std::unique_ptr<hotspots::HostedVideoPlayer>(); };
        s.video.play_video = [](Generic_Hotspot& hs) { hs.object().get_component<VideoControls>()->Play_Video(); };
        s.video.close_video_hotspot = [](Generic_Hotspot& hs) {
            hs.object().get_component<VideoControls>()->Close_Video_Hotspot();
        };
        add_media(42, "https://cdn.example/clip.mp4");
        engine::Object& cam = world.create_object("Main Camera");
        cam.set_tag("MainCamera");
        camera = &cam.add_component<engine::Camera>();
    }

    // A hotspot 3 m ahead, opened as the viewer would open it.
    Generic_Hotspot& open(const std::string& code, const std::string& popup, const std::string& data = "") {
        auto r = add_kind(code, "Panel");
        r->x = "0";
        r->y = "0";
        r->z = "3";
        r->popup_text = popup;
        r->additional_data = data;
        build();
        Generic_Hotspot& hs = get("Panel");
        hfai(hs).Open_Popup();
        step(1.0f);  // the panel's grow and the top bar's placement
        return hs;
    }
    VideoControls& controls(Generic_Hotspot& hs) { return *hs.object().get_component<VideoControls>(); }

    // Turns the camera (and with it the gaze and the centred mouse) to a point.
    void aim(engine::Vec3 point) {
        const engine::Vec3 from = camera->transform().position();
        camera->transform().set_rotation(engine::Quat::look_rotation((point - from).normalized()));
        world.input().move_mouse_to(world.screen_size() * 0.5f);
        world.run_frame(0.01f);
    }
    void aim(engine::Object& object) { aim(object.transform().position()); }
    void click() {
        world.input().press_mouse(engine::MouseButton::Left);
        world.run_frame(0.01f);
        world.input().release_mouse(engine::MouseButton::Left);
        world.run_frame(0.01f);
    }
    void use_gaze_only() {
        world.mouse_pointer().enabled = false;
        world.gaze_pointer().enabled = true;
    }

    engine::Camera* camera = nullptr;
    platform::FakeVideoPlayer* player = nullptr;
};

// Play, then pause on the same spot, then the picture pauses a playing
// video. The mouse keeps resting on the control between the clicks: its
// hover arms nothing, so nothing undoes a click a fill later.
TEST_F(PanelInput, MouseClicksPlayPauseAndThePicture) {
    Generic_Hotspot& hs = open("98", kLocalSnippet);
    VideoControls& c = controls(hs);
    aim(*c.play_btn);
    ASSERT_EQ(world.mouse_pointer().hovered(), c.play_btn.get());
    click();
    EXPECT_TRUE(c.playing);
    EXPECT_TRUE(c.pause_btn->active_self());
    step(2.5f);
    EXPECT_TRUE(c.playing) << "the hover ran a pause";
    EXPECT_TRUE(player->is_playing());
    EXPECT_TRUE(reticle->callback_delegate.empty());
    EXPECT_FALSE(reticle->grow);

    ASSERT_EQ(world.mouse_pointer().hovered(), c.pause_btn.get());
    player->advance(4.0);
    click();
    EXPECT_FALSE(c.playing);
    EXPECT_NEAR(c.paused_time, player->time(), 1e-6);
    step(2.5f);
    EXPECT_FALSE(c.playing);

    click();  // resumes from the pause
    ASSERT_TRUE(c.playing);
    EXPECT_EQ(player->count("prepare"), 1);
    aim(c.video_raw_image->object().transform().position());
    ASSERT_EQ(world.mouse_pointer().hovered(), &c.video_raw_image->object());
    click();
    EXPECT_FALSE(c.playing);
    EXPECT_FALSE(c.bg_pause_button_col->enabled()) << "a paused picture takes no more clicks";
}

TEST_F(PanelInput, MouseClicksTheBigPlayButtonWhenTheBarIsHidden) {
    Generic_Hotspot& hs = open("98", kLocalSnippet, R"({"show_controls":"false"})");
    VideoControls& c = controls(hs);
    ASSERT_TRUE(c.main_play_btn->active_self());
    aim(*c.main_play_btn);
    ASSERT_EQ(world.mouse_pointer().hovered(), c.main_play_btn.get());
    click();
    EXPECT_TRUE(c.playing);
    step(1.0f);
    EXPECT_FALSE(c.main_play_btn->active_self());
}

// A release at three quarters of the timeline seeks to three quarters of the
// length, one at a quarter to a quarter.
TEST_F(PanelInput, MouseClickOnTheTimelineSeeks) {
    Generic_Hotspot& hs = open("98", kLocalSnippet);
    VideoControls& c = controls(hs);
    c.Play_Video();
    step(1.2f);  // the length is taken over
    ASSERT_FLOAT_EQ(c.time_slider->max_value(), 30.0f);
    engine::Transform& area = c.handle_slide_area_rect->transform();
    const float half = c.handle_slide_area_rect->rect_width() / 2.0f;
    for (const auto& [local_x, expected] : {std::pair{half / 2.0f, 22.5}, std::pair{-half / 2.0f, 7.5}}) {
        SCOPED_TRACE(local_x);
        aim(area.transform_point({local_x, 0.0f, 0.0f}));
        ASSERT_EQ(world.mouse_pointer().hovered(), &c.timeline_slider->object());
        click();
        EXPECT_NEAR(player->time(), expected, 0.2);
    }
}

// The gaze rests on play: the fill plays it. Looking away from pause before
// its fill ends leaves the video playing and nothing pending.
TEST_F(PanelInput, GazeFillsPlayAndLookingAwayCancelsPause) {
    Generic_Hotspot& hs = open("98", kLocalSnippet);
    VideoControls& c = controls(hs);
    use_gaze_only();
    aim(*c.play_btn);
    ASSERT_EQ(world.gaze_pointer().hovered(), c.play_btn.get());
    EXPECT_TRUE(reticle->grow);
    step(0.5f);
    EXPECT_FALSE(c.playing) << "not before the fill ends";
    step(0.7f);
    EXPECT_TRUE(c.playing);
    // The pause button now lies under the gaze and arms a pause of its own.
    ASSERT_EQ(world.gaze_pointer().hovered(), c.pause_btn.get());
    EXPECT_TRUE(reticle->callback_delegate.is(c, &VideoControls::Pause_Video));
    step(0.3f);
    aim(hs.transform().position() + engine::Vec3{0.0f, 3.0f, 0.0f});  // off the panel
    step(1.5f);
    EXPECT_TRUE(c.playing);
    EXPECT_TRUE(reticle->callback_delegate.empty());

    // Gazing at the picture itself pauses nothing.
    aim(c.video_raw_image->object().transform().position());
    ASSERT_EQ(world.gaze_pointer().hovered(), &c.video_raw_image->object());
    step(1.5f);
    EXPECT_TRUE(c.playing);
}

// The controller ray: its click sends "OculusAction" to the tagged controls,
// and the timeline is seeked by the ray's own hit point.
TEST_F(PanelInput, ControllerRayClicksTheControlsAndSeeksTheTimeline) {
    Generic_Hotspot& hs = open("98", kLocalSnippet);
    VideoControls& c = controls(hs);
    world.mouse_pointer().enabled = false;  // the headset points with the controller alone
    engine::Object& hand = world.create_object("Controller");
    hand.add_component<OculusController>();
    auto point_at = [&](engine::Vec3 p) {
        hand.transform().set_rotation(engine::Quat::look_rotation((p - hand.transform().position()).normalized()));
        world.run_frame(0.01f);
    };
    auto trigger = [&] {
        world.input().press_mouse(engine::MouseButton::Left);
        world.run_frame(0.01f);
        world.input().release_mouse(engine::MouseButton::Left);
        world.run_frame(0.01f);
    };
    point_at(c.play_btn->transform().position());
    trigger();
    EXPECT_TRUE(c.playing);
    step(1.2f);
    point_at(c.pause_btn->transform().position());
    trigger();
    EXPECT_FALSE(c.playing);
    // Three quarters along the slide area.
    point_at(c.handle_slide_area_rect->transform().transform_point(
        {c.handle_slide_area_rect->rect_width() / 4.0f, 0.0f, 0.0f}));
    trigger();
    EXPECT_NEAR(player->time(), 22.5, 0.2);
}

class GalleryInput : public PanelInput {
protected:
    ImageGalleryControls& three_pictures() {
        for (const char* name : {"a.png", "b.png", "c.png"}) write_png(name, 4, 4);
        session->current_story->_mediaList->media_List.clear();
        add_media(11, "https://h/s/media/a.png");
        add_media(12, "https://h/s/media/b.png");
        add_media(13, "https://h/s/media/c.png");
        return *open("97", "[315,500,11,12,13]").image_gallery_controls;
    }
};

// One click pages once, however long the mouse then rests on the arrow;
// the left arrow pages back.
TEST_F(GalleryInput, MouseClickOnAnArrowPagesOnce) {
    ImageGalleryControls& g = three_pictures();
    ASSERT_EQ(g.texture_or_gif.size(), 3u);
    aim(g.gallery_right_arrow_bg->object());
    ASSERT_EQ(world.mouse_pointer().hovered(), &g.gallery_right_arrow_bg->object());
    click();
    EXPECT_EQ(g.galery_img_index, 1);
    step(2.5f);
    EXPECT_EQ(g.galery_img_index, 1) << "the hover paged again";
    EXPECT_EQ(g.canvas_image->texture, g.texture_or_gif[1].texture);
    aim(g.gallery_left_arrow_bg->object());
    click();
    EXPECT_EQ(g.galery_img_index, 0);
}

TEST_F(GalleryInput, AMouseRestingOnAThumbnailLightsItAndOnlyItsClickJumps) {
    ImageGalleryControls& g = three_pictures();
    ASSERT_EQ(g.thumbs.size(), 3u);
    ImgRadialThumb& third = *g.thumbs[2];
    aim(third.object());
    ASSERT_EQ(world.mouse_pointer().hovered(), &third.object());
    EXPECT_EQ(third.circle_icon->color, third.hover_color);
    step(2.5f);
    EXPECT_EQ(g.galery_img_index, 0) << "the mouse's hover jumped a fill later";
    click();
    EXPECT_EQ(g.galery_img_index, 2);
}

TEST_F(GalleryInput, GazeOnAThumbnailJumpsAfterTheFill) {
    ImageGalleryControls& g = three_pictures();
    use_gaze_only();
    aim(g.thumbs[2]->object());
    step(0.5f);
    EXPECT_EQ(g.galery_img_index, 0);
    step(0.7f);
    EXPECT_EQ(g.galery_img_index, 2);
}

TEST_F(GalleryInput, GazeOnAnArrowPagesAfterTheFill) {
    ImageGalleryControls& g = three_pictures();
    use_gaze_only();
    aim(g.gallery_right_arrow_bg->object());
    step(0.5f);
    EXPECT_EQ(g.galery_img_index, 0);
    step(0.7f);
    EXPECT_EQ(g.galery_img_index, 1);
    step(2.0f);
    EXPECT_EQ(g.galery_img_index, 1) << "one fill, one page";
}

// A hotspot's icon: the mouse resting on it opens nothing (a click does); the
// gaze resting on it opens it once the reticle has filled.
class IconInput : public PanelInput {
protected:
    Generic_Hotspot& info_ahead() {
        auto r = add_kind("2", "Hall");
        r->x = "0";
        r->y = "0";
        r->z = "3";
        r->popup_text = "<p>Welcome</p>";
        build();
        step(1.0f);  // the icon's fade-in
        return get("Hall");
    }
};

TEST_F(IconInput, AMouseRestingOnTheIconOpensNothingAndItsClickOpens) {
    Generic_Hotspot& hs = info_ahead();
    engine::Object& icon = hs.my_collider->object();
    aim(icon);
    ASSERT_EQ(world.mouse_pointer().hovered(), &icon);
    step(2.5f);
    EXPECT_FALSE(hs.hotspot_open) << "the mouse's hover filled the reticle";
    EXPECT_TRUE(reticle->callback_delegate.empty());
    click();
    EXPECT_TRUE(hs.hotspot_open);
}

TEST_F(IconInput, TheGazeRestingOnTheIconOpensItAfterTheFill) {
    Generic_Hotspot& hs = info_ahead();
    use_gaze_only();
    aim(hs.my_collider->object());
    step(0.5f);
    EXPECT_FALSE(hs.hotspot_open);
    step(1.0f);
    EXPECT_TRUE(hs.hotspot_open);
}

}  // namespace
}  // namespace hotspot_test
