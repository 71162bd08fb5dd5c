// The FFmpeg adapter reading a video over http from the test content server
// on loopback, and refusing what an http address may not reach.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/video/ffmpeg_video_player.h"
#include "support/content_server/content_server.h"
#include "support/media/media_fixtures.h"
#include "support/temp_folder.h"

namespace {

// Drives the player from the test thread: each pass calls update() first and tests `done` after
// it, so a condition is judged on the state that update just left. Returns false once 60 seconds
// have passed, which turns a hang into a failed assertion at the caller.
bool pump_until(platform::VideoPlayer& player, const std::function<bool()>& done) {
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < give_up) {
        player.update();
        if (done()) return true;
        // The pause leaves the worker time to fetch and decode between updates.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

TEST(FfmpegVideoHttp, AVideoOverHttpPreparesAndPlays) {
    test_support::TempFolder folder;
    ASSERT_EQ(test_support::write_test_video(folder / "v.mkv", test_support::TestVideo{}), "");
    // Declared before the players, so it is destroyed after them and still serves while they shut
    // down.
    auto started = test_support::ContentServer::start();
    ASSERT_TRUE(started.ok()) << started.error().describe();
    auto& server = **started;
    ASSERT_TRUE(server.route_file("/media/v.mkv", folder / "v.mkv").ok());
    ASSERT_TRUE(server.route_text("GET", "/missing.mkv", 404, "no").ok());

    // The players' clock reads this variable by reference, so it must outlive them, and playback
    // time moves only when the test changes it.
    double now = 0.0;
    platform::FfmpegVideoOptions options;
    options.clock = [&] { return now; };
    options.decoder_threads = 1;
    platform::FfmpegVideoPlayer player(options);
    player.set_address(server.http_base() + "media/v.mkv");
    // No prepare() call comes first: play() on an unprepared player prepares it and then starts.
    player.play();
    // An error ends the wait too, so a failed open is reported with its reason at once instead of
    // after the full timeout.
    ASSERT_TRUE(pump_until(player, [&] { return player.is_playing() || player.prepare_error(); }));
    ASSERT_FALSE(player.prepare_error()) << player.prepare_error()->describe();
    // At the clip's 10 frames a second, 0.5 s is where frame 5 starts (5 * 0.1 s).
    now += 0.5;
    const auto& texture = *player.frame();
    ASSERT_TRUE(pump_until(player, [&] {
        // The centre luma of the 64x32 picture: row 16, column 32, byte 16 * 64 + 32 = 1056. The
        // empty check comes first because no picture may have arrived yet.
        return !texture.pixels.empty() && test_support::frame_index_from_luma(texture.pixels[16 * 64 + 32]) == 5;
    }));

    platform::FfmpegVideoPlayer missing(options);
    missing.set_address(server.http_base() + "missing.mkv");
    missing.prepare();
    ASSERT_TRUE(pump_until(missing, [&] { return missing.prepare_error().has_value(); }));
    EXPECT_FALSE(missing.is_prepared());
}

TEST(FfmpegVideoHttp, HttpsChecksTheServersCertificate) {
    test_support::TempFolder folder;
    ASSERT_EQ(test_support::write_test_video(folder / "v.mkv", test_support::TestVideo{}), "");
    auto started = test_support::ContentServer::start();
    ASSERT_TRUE(started.ok()) << started.error().describe();
    auto& server = **started;
    ASSERT_TRUE(server.route_file("/v.mkv", folder / "v.mkv").ok());

    // A self-signed certificate nobody trusts is refused.
    platform::FfmpegVideoPlayer untrusted;
    untrusted.set_address(server.https_base() + "v.mkv");
    untrusted.prepare();
    // Waits for either outcome, so a wrongly accepted certificate fails the check below rather
    // than timing out.
    ASSERT_TRUE(pump_until(untrusted, [&] { return untrusted.prepare_error() || untrusted.is_prepared(); }));
    EXPECT_FALSE(untrusted.is_prepared());

    // Trusted, the same server plays.
    platform::FfmpegVideoOptions options;
    // The server's own self-signed certificate serves as the trusted authority, the one option
    // that differs from the refused player.
    options.ca_file = server.certificate_file().string();
    platform::FfmpegVideoPlayer trusted(options);
    trusted.set_address(server.https_base() + "v.mkv");
    trusted.prepare();
    ASSERT_TRUE(pump_until(trusted, [&] { return trusted.prepare_error() || trusted.is_prepared(); }));
    // Reading the error is sound here: the message is built only on failure, and the wait above
    // ended with the player prepared or an error set.
    EXPECT_TRUE(trusted.is_prepared()) << trusted.prepare_error()->describe();
}

TEST(FfmpegVideoHttp, ALocalAddressIsReadAsAFileAndNeverAsAnotherProtocol) {
    // "concat:" would join files behind the story's back; as a local path it
    // is just a file name that does not exist.
    test_support::TempFolder folder;
    ASSERT_EQ(test_support::write_test_video(folder / "v.mp4", test_support::TestVideo{}), "");
    platform::FfmpegVideoPlayer player;
    // Both halves name a real video, so a missing input cannot be what makes the prepare fail.
    player.set_address("concat:" + (folder / "v.mp4") + "|" + (folder / "v.mp4"));
    player.prepare();
    ASSERT_TRUE(pump_until(player, [&] { return player.prepare_error().has_value() || player.is_prepared(); }));
    EXPECT_FALSE(player.is_prepared());
}

}  // namespace
