// The player driver on the FFmpeg player with videos the test encodes: the
// scene's video starts at the jump time on the right frame and that frame
// reaches the sphere's texture; a truncated file and a file that is no video
// end in error "12" instead of a black sphere.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/player/player_fixture.h"
#include "platform/video/ffmpeg_video_player.h"
#include "support/media/media_fixtures.h"

namespace {

using player_test::kFrame;
using player_test::PlayerFixture;

class RealVideo : public PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        platform::FfmpegVideoOptions options;
        options.clock = [this] { return static_cast<double>(world_.time()); };
        options.decoder_threads = 2;
        ffmpeg_ = std::make_unique<platform::FfmpegVideoPlayer>(std::move(options));
        video_ = ffmpeg_.get();
    }

    // Steps frames (with a little wall time for the decoder's worker) until
    // `done` holds; false when it never does.
    bool step_until(const std::function<bool()>& done, float dt = kFrame) {
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < give_up) {
            world_.run_frame(dt);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    // The frame index the sphere's texture shows (its centre pixel's luma:
    // the pictures reach the texture as decoded, Yuv420).
    int texture_frame() {
        const auto& texture = *player().video_texture();
        if (texture.pixels.empty() || texture.format != engine::TextureFormat::Yuv420) return -1;
        std::size_t centre = static_cast<std::size_t>(texture.height / 2) * texture.width + texture.width / 2;
        return test_support::frame_index_from_luma(texture.pixels[centre]);
    }

    bool error_12_shown() { return Notify::ins && Notify::ins->info_txt->text.find("(12)") != std::string::npos; }

    std::unique_ptr<platform::FfmpegVideoPlayer> ffmpeg_;
};

TEST_F(RealVideo, StartsAtTheJumpTimeAndTheFrameReachesTheSphere) {
    test_support::TestVideo clip;  // 64 x 32, 10 fps, 20 frames
    ASSERT_EQ(test_support::write_test_video(scene_folder() + "9_1080.mp4", clip), "");
    add_scene(9, "VIDEO", "9_720.mp4");
    session_->jump_time_for_next_scene = 1.0f;
    load();
    ASSERT_TRUE(step_until([&] { return ffmpeg_->is_playing(); }));
    EXPECT_NEAR(ffmpeg_->length(), 2.0, 0.15);
    EXPECT_EQ(player().total_time_label->text, "0:02");
    player().Pause_Video();
    ASSERT_TRUE(step_until([&] { return texture_frame() == 10; }, 0.0f)) << texture_frame();
    EXPECT_EQ(shown_texture, player().video_texture());
    EXPECT_EQ(player().video_texture()->width, 64);
    EXPECT_EQ(player().video_texture()->height, 32);

    // Played to its end, the scene shows the play control.
    player().Play_Video();
    ASSERT_TRUE(step_until([&] { return player().finished; }));
    EXPECT_TRUE(active(player().play_btn));
    EXPECT_FALSE(error_12_shown());
}

TEST_F(RealVideo, ATruncatedFileOrAFileThatIsNoVideoGivesError12) {
    test_support::TestVideo clip;
    const std::string whole = folder_.path() + "/whole.mp4";
    ASSERT_EQ(test_support::write_test_video(whole, clip), "");
    std::vector<std::uint8_t> bytes = test_support::read_bytes(whole);
    ASSERT_GT(bytes.size(), 400u);
    for (bool truncated : {true, false}) {
        SCOPED_TRACE(truncated ? "truncated" : "not a video");
        std::filesystem::remove_all(scene_folder());
        std::filesystem::create_directories(scene_folder());
        if (truncated)
            test_support::write_bytes(scene_folder() + "4_720.mp4", {bytes.begin(), bytes.begin() + 300});
        else
            test_support::write_bytes(scene_folder() + "4_720.mp4", std::vector<std::uint8_t>(4096, 'x'));
        session_->scenes.clear();
        add_scene(4, "VIDEO", "4_720.mp4");
        load();
        ASSERT_TRUE(step_until([&] { return error_12_shown(); }));
        EXPECT_FALSE(ffmpeg_->is_playing());
        EXPECT_FALSE(player().is_invoking("Play_Video"));
        Notify::ins->info_txt->text.clear();
    }
}

}  // namespace
