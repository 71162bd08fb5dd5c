// The scripted fake keeps the real player's contract, so component tests on
// it mean the same: events arrive in update(), play prepares, the end stops.
#include "platform/video/fake_video_player.h"

#include <gtest/gtest.h>

namespace {

using platform::FakeVideoPlayer;

// Drives FakeVideoPlayer through preparing, failing, pausing, ending and looping. The test scripts
// how many updates a prepare takes, moves time with advance(), and receives the prepared, error
// and end events from update(). A play() before the player is prepared is remembered and takes
// effect once it is.
TEST(FakeVideoPlayer, PrepareTakesTheScriptedUpdatesAndPlayWaitsForIt) {
    FakeVideoPlayer player;
    int prepared = 0;
    player.set_on_prepared([&] { ++prepared; });
    player.set_prepare_updates(2);
    player.set_stream_length(3.0);
    player.set_address("a.mp4");
    player.play();
    EXPECT_TRUE(player.is_preparing());
    player.update();
    player.update();
    EXPECT_FALSE(player.is_prepared());
    EXPECT_EQ(player.length(), 0.0);
    // Two updates were scripted as waiting, so the third one completes the prepare.
    player.update();
    EXPECT_TRUE(player.is_prepared());
    EXPECT_TRUE(player.is_playing());
    EXPECT_EQ(prepared, 1);
    EXPECT_EQ(player.length(), 3.0);
    EXPECT_EQ(player.frame()->revision, 1u);
}

TEST(FakeVideoPlayer, AFailedPrepareReportsItsErrorOnce) {
    FakeVideoPlayer player;
    std::vector<base::Error> errors;
    player.set_on_error([&](const base::Error& error) { errors.push_back(error); });
    // With -1 the prepare stays pending until fail_prepare() ends it.
    player.set_prepare_updates(-1);
    player.set_address("bad.mp4");
    player.prepare();
    player.update();
    EXPECT_TRUE(player.is_preparing());
    player.fail_prepare(base::make_error(base::ErrorKind::Malformed, "bad"));
    player.update();
    player.update();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_FALSE(player.is_preparing());
    EXPECT_EQ(player.prepare_error()->kind, base::ErrorKind::Malformed);
}

TEST(FakeVideoPlayer, TimeMovesByAdvanceAndTheEndOrLoopComesInUpdate) {
    FakeVideoPlayer player;
    int ends = 0;
    player.set_on_end_reached([&] { ++ends; });
    player.set_stream_length(2.0);
    player.set_address("a.mp4");
    player.play();
    player.update();
    player.advance(1.5);
    EXPECT_EQ(player.time(), 1.5);
    player.pause();
    player.advance(1.0);
    EXPECT_EQ(player.time(), 1.5);
    player.play();
    // 1.5 + 1.0 passes the 2.0 s length. The end is reported only by the next update(), and the
    // time stops at 2.0.
    player.advance(1.0);
    EXPECT_EQ(ends, 0);
    player.update();
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(player.is_playing());
    EXPECT_EQ(player.time(), 2.0);

    player.set_loop(true);
    player.play();
    EXPECT_EQ(player.time(), 0.0);
    // Looping keeps the remainder: 2.5 - 2.0 leaves 0.5.
    player.advance(2.5);
    player.update();
    EXPECT_EQ(ends, 2);
    EXPECT_TRUE(player.is_playing());
    EXPECT_DOUBLE_EQ(player.time(), 0.5);
    // The start, the resume and the replay; the loop itself is not counted as a play.
    EXPECT_EQ(player.count("play"), 3);
}

}  // namespace
