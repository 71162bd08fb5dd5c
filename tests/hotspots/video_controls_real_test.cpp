// A local video hotspot on the FFmpeg player with a video the test encodes:
// its frames reach the hotspot's pool texture, a seek while paused shows the
// frame at that time, and playing to the end stops the panel.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include <filesystem>

#include "hotspot_fixture.h"
#include "lobby/signin/panel_preview.h"
#include "hotspots/VideoControls.h"
#include "platform/video/ffmpeg_video_player.h"
#include "support/media/media_fixtures.h"

namespace {

class RealVideoHotspot : public hotspot_test::HotspotScene {
protected:
    void SetUp() override {
        HotspotScene::SetUp();
        creator->services.video.make_video_player = [this](engine::Vec3) -> std::unique_ptr<platform::VideoPlayer> {
            platform::FfmpegVideoOptions options;
            options.clock = [this] { return static_cast<double>(world.time()); };
            options.decoder_threads = 2;
            return std::make_unique<platform::FfmpegVideoPlayer>(std::move(options));
        };
    }

    // Steps frames, with a little wall time for the decoder's worker, until
    // `done` holds; false when it never does.
    bool step_until(const std::function<bool()>& done, float dt = 0.05f) {
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < give_up) {
            world.run_frame(dt);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    // The centre luma of the pool texture (it holds the pictures as decoded, Yuv420).
    static int shown_frame(const engine::Texture& texture) {
        if (texture.pixels.empty() || texture.format != engine::TextureFormat::Yuv420) return -1;
        const std::size_t centre = static_cast<std::size_t>(texture.height / 2) * texture.width + texture.width / 2;
        return test_support::frame_index_from_luma(texture.pixels[centre]);
    }
};

TEST_F(RealVideoHotspot, FramesReachThePoolTextureSeekAndEnd) {
    test_support::TestVideo clip;  // 64 x 32, 10 fps, 20 frames
    ASSERT_EQ(test_support::write_test_video(media_folder() + "/clip.mp4", clip), "");
    add_media(42, "https://cdn.example/clip.mp4");
    auto texture = std::make_shared<engine::Texture>();
    creator->video_rendering_textures = {texture};
    auto r = add("98", "Clip");
    r->popup_text = R"(<iframe width="560" height="315" src="media/video/42?show_controls=1">)";
    build();
    VideoControls& c = *only().object().get_component<VideoControls>();
    ASSERT_EQ(c.video_type, Video_Type::LOCAL);
    ASSERT_EQ(c.video_raw_image->texture, texture);

    c.Play_Video();
    ASSERT_TRUE(step_until([&] { return c.video_player->is_playing() && c.local_video_prepared; }));
    EXPECT_NEAR(c.video_player->length(), 2.0, 0.15);
    EXPECT_EQ(c.total_time_label->text, "0:02");
    ASSERT_TRUE(step_until([&] { return shown_frame(*texture) >= 0; }));
    EXPECT_EQ(texture->width, 64);
    EXPECT_EQ(texture->height, 32);

    c.Pause_Video();
    c.Jump_To_Time(1.0);
    ASSERT_TRUE(step_until([&] { return shown_frame(*texture) == 10; }, 0.0f)) << shown_frame(*texture);

    // The panel as drawn: the picture shows frame 10's grey in its middle.
    signin_test::PanelPreview preview(engine::Color::from_bytes(40, 90, 160));
    preview.paint(c.video_plane_bg->object());
    const std::string png = (std::filesystem::temp_directory_path() / "video_hotspot_panel.png").string();
    EXPECT_TRUE(preview.write_png(png));
    const platform::Color32 middle = preview.at(640, 375);
    EXPECT_EQ(test_support::frame_index_from_grey(middle.r), 10) << int(middle.r);
    EXPECT_NEAR(middle.r, middle.b, 6);

    c.Play_Video();
    ASSERT_TRUE(step_until([&] { return !c.playing; }));
    EXPECT_FLOAT_EQ(c.paused_time, 0.0f);
    EXPECT_TRUE(c.black_cover->active_self());
    EXPECT_TRUE(c.play_btn->active_self());
}

}  // namespace
