// The FFmpeg adapter on small videos the tests encode themselves: frame i is
// a flat grey that names its index, so the picture shown says which frame
// the player chose. The player's clock is stepped by the test; the waits
// below only give the worker time to decode (a hang guard, not a timing check).
#include "platform/video/ffmpeg_video_player.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include "platform/audio/fake_audio_output.h"
#include "platform/audio/null_audio_output.h"
#include "platform/audio/openal_audio_output.h"
#include "support/media/media_fixtures.h"
#include "support/temp_folder.h"

namespace {

using platform::FfmpegVideoOptions;
using platform::FfmpegVideoPlayer;

class FfmpegVideoPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::TestVideo clip;
        ASSERT_EQ(test_support::write_test_video(video_path(), clip), "");
    }

    std::string video_path() const { return folder / "grey.mp4"; }

    // Replaces any clock and thread count in the options and keeps the rest. The clock and the
    // callbacks hold this, so a player must not outlive the fixture.
    std::unique_ptr<FfmpegVideoPlayer> make_player(FfmpegVideoOptions options = {}) {
        options.clock = [this] { return now; };
        options.decoder_threads = 2;
        auto player = std::make_unique<FfmpegVideoPlayer>(std::move(options));
        player->set_on_prepared([this] { ++prepared_events; });
        player->set_on_end_reached([this] { ++end_events; });
        player->set_on_error([this](const base::Error& error) { errors.push_back(error); });
        return player;
    }

    // Pumps update() until `done` holds; false if it never does.
    static bool pump_until(platform::VideoPlayer& player, const std::function<bool()>& done) {
        // Real time, not now: the test's clock stands still while the worker decodes.
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < give_up) {
            player.update();
            // Asked after update(), so at least one update() runs even if the condition already
            // holds.
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // The index of the frame on the texture (its centre pixel's luma).
    static int shown_frame(const platform::VideoPlayer& player) {
        const auto& texture = *player.frame();
        if (texture.pixels.empty() || texture.format != platform::VideoPixels::Yuv420) return -1;
        std::size_t centre = static_cast<std::size_t>(texture.height / 2) * texture.width + texture.width / 2;
        return test_support::frame_index_from_luma(texture.pixels[centre]);
    }

    // Sets the address and waits for the outcome. An error left in errors by an earlier step ends
    // the wait at once, so a test that expects errors must clear them before it prepares again.
    bool prepare(FfmpegVideoPlayer& player, const std::string& address) {
        player.set_address(address);
        player.prepare();
        return pump_until(player, [&] { return player.is_prepared() || !errors.empty(); }) && player.is_prepared();
    }

    test_support::TempFolder folder;
    // Starts away from zero, so a player that took the clock's reading for its position would show
    // 100 s at the start.
    double now = 100.0;
    int prepared_events = 0;
    int end_events = 0;
    std::vector<base::Error> errors;
};

TEST_F(FfmpegVideoPlayerTest, PrepareGivesLengthSizeAndTheFirstFrameWithoutPlaying) {
    auto player = make_player();
    EXPECT_FALSE(player->is_prepared());
    ASSERT_TRUE(prepare(*player, video_path()));
    EXPECT_EQ(prepared_events, 1);
    EXPECT_NEAR(player->length(), 2.0, 0.15);
    EXPECT_NEAR(player->frame_rate(), 10.0, 0.01);
    EXPECT_FALSE(player->is_playing());
    EXPECT_FALSE(player->is_paused());
    ASSERT_EQ(player->frame()->width, 64);
    ASSERT_EQ(player->frame()->height, 32);
    ASSERT_TRUE(pump_until(*player, [&] { return shown_frame(*player) == 0; }));
    // The picture as decoded: Y then half-size U and V planes; a grey has
    // neutral chroma (128) and the mpeg4 file is limited-range BT.601.
    const auto& frame = *player->frame();
    ASSERT_EQ(frame.pixels.size(), 64u * 32 + 2 * 32 * 16);
    EXPECT_NEAR(frame.pixels[64 * 32], 128, 2);
    EXPECT_NEAR(frame.pixels.back(), 128, 2);
    EXPECT_FALSE(frame.color.full_range);
    EXPECT_FALSE(player->has_audio());
}

TEST_F(FfmpegVideoPlayerTest, PlayingShowsTheFrameDueOnTheClockAndPauseHoldsIt) {
    auto player = make_player();
    ASSERT_TRUE(prepare(*player, video_path()));
    player->play();
    EXPECT_TRUE(player->is_playing());
    auto revision = player->frame()->revision;

    now += 0.55;
    ASSERT_TRUE(pump_until(*player, [&] { return shown_frame(*player) == 5; }));
    EXPECT_GT(player->frame()->revision, revision);
    EXPECT_NEAR(player->time(), 0.55, 1e-6);

    player->pause();
    EXPECT_TRUE(player->is_paused());
    EXPECT_FALSE(player->is_playing());
    // The clock runs on during the pause, but the position must not.
    now += 1.0;
    for (int i = 0; i < 20; ++i) player->update();
    EXPECT_NEAR(player->time(), 0.55, 1e-6);
    EXPECT_EQ(shown_frame(*player), 5);

    player->play();
    EXPECT_FALSE(player->is_paused());
    // 0.55 + 0.5 = 1.05 s, frame 10. Had the paused second counted, the position would be 2.05 s,
    // past the end.
    now += 0.5;
    ASSERT_TRUE(pump_until(*player, [&] { return shown_frame(*player) == 10; }));
}

TEST_F(FfmpegVideoPlayerTest, SetTimeBeforePrepareStartsThere) {
    auto player = make_player();
    player->set_address(video_path());
    player->set_time(1.25);
    EXPECT_NEAR(player->time(), 1.25, 1e-9);
    player->prepare();
    // Waits for any picture, not for frame 12, so a player that showed frame 0 or the key frame
    // first would fail below.
    ASSERT_TRUE(pump_until(*player, [&] { return player->is_prepared() && shown_frame(*player) >= 0; }));
    // The frame showing at 1.25 s is the one that starts at 1.2 s.
    EXPECT_EQ(shown_frame(*player), 12);
    EXPECT_NEAR(player->time(), 1.25, 1e-9);
}

TEST_F(FfmpegVideoPlayerTest, SeeksLandOnTheFrameAtTheTimePausedOrPlaying) {
    // Key frames every 5 frames: a seek to 1.35 s decodes from 1.0 s and
    // must still show frame 13, not the key frame.
    auto player = make_player();
    ASSERT_TRUE(prepare(*player, video_path()));
    player->set_time(1.35);
    ASSERT_TRUE(pump_until(*player, [&] { return shown_frame(*player) == 13; }));

    player->play();
    // 1.35 + 0.2 = 1.55 s, which is frame 15.
    now += 0.2;
    ASSERT_TRUE(pump_until(*player, [&] { return shown_frame(*player) == 15; }));
    // A seek backwards while playing: the position restarts at 0.35 s and, with now unchanged,
    // stays there.
    player->set_time(0.35);
    ASSERT_TRUE(pump_until(*player, [&] { return shown_frame(*player) == 3; }));
    EXPECT_TRUE(player->is_playing());
    EXPECT_NEAR(player->time(), 0.35, 1e-6);
}

TEST_F(FfmpegVideoPlayerTest, SeekTimesAreClampedToTheVideo) {
    auto player = make_player();
    ASSERT_TRUE(prepare(*player, video_path()));
    struct Case {
        double asked;
        double expected;  // < 0: the length
    };
    // Times that are not finite go to 0, infinity included; only a finite time past the end goes
    // to the length.
    for (Case c : {Case{-5.0, 0.0}, Case{NAN, 0.0}, Case{INFINITY, 0.0}, Case{100.0, -1.0}, Case{0.5, 0.5}}) {
        player->set_time(c.asked);
        double expected = c.expected < 0 ? player->length() : c.expected;
        EXPECT_NEAR(player->time(), expected, 1e-9) << c.asked;
    }
    // The end frame shows for a seek past the end.
    player->set_time(100.0);
    // The last of 20 frames, counted from 0.
    ASSERT_TRUE(pump_until(*player, [&] { return shown_frame(*player) == 19; }));
}

TEST_F(FfmpegVideoPlayerTest, TheEndStopsPlaybackAtTheEndAndFiresOnce) {
    auto player = make_player();
    ASSERT_TRUE(prepare(*player, video_path()));
    player->play();
    // One second past the end; the position must settle at the length, not at 3.0.
    now += 3.0;
    ASSERT_TRUE(pump_until(*player, [&] { return end_events > 0; }));
    EXPECT_EQ(end_events, 1);
    EXPECT_FALSE(player->is_playing());
    // Without this the next check would also pass if both values had been reset to 0, as stop()
    // does.
    EXPECT_GT(player->time(), 0.0);
    EXPECT_NEAR(player->time(), player->length(), 1e-9);
    EXPECT_EQ(shown_frame(*player), 19);
    for (int i = 0; i < 10; ++i) player->update();
    EXPECT_EQ(end_events, 1);

    // Played again after its end, it starts over.
    player->play();
    ASSERT_TRUE(pump_until(*player, [&] { return shown_frame(*player) == 0; }));
    // The replay counts from the moment of play(), not from the earlier start.
    EXPECT_LT(player->time(), 0.1);
}

TEST_F(FfmpegVideoPlayerTest, LoopGoesOnFromTheStartAndStillReportsTheEnd) {
    auto player = make_player();
    player->set_loop(true);
    ASSERT_TRUE(prepare(*player, video_path()));
    player->play();
    // 0.2 s past the end when the update notices it.
    now += 2.2;
    ASSERT_TRUE(pump_until(*player, [&] { return end_events > 0; }));
    EXPECT_TRUE(player->is_playing());
    now += 0.3;
    ASSERT_TRUE(pump_until(*player, [&] { return shown_frame(*player) == 3; }));
    // The overshoot is not carried over: the new round starts at 0 when the end is handled, so the
    // position is 0.3 s and not 0.5 s.
    EXPECT_NEAR(player->time(), 0.3, 1e-6);
}

TEST_F(FfmpegVideoPlayerTest, StopRewindsAndUnpreparesAndPlayPreparesAgain) {
    auto player = make_player();
    ASSERT_TRUE(prepare(*player, video_path()));
    player->play();
    now += 0.5;
    player->update();
    player->stop();
    EXPECT_FALSE(player->is_prepared());
    EXPECT_FALSE(player->is_playing());
    EXPECT_EQ(player->time(), 0.0);
    EXPECT_EQ(player->length(), 0.0);
    // Play on an unprepared player prepares and then plays.
    player->play();
    ASSERT_TRUE(pump_until(*player, [&] { return player->is_playing(); }));
    EXPECT_EQ(prepared_events, 2);
}

TEST_F(FfmpegVideoPlayerTest, PlayAndPauseWithoutAnAddressDoNothing) {
    auto player = make_player();
    player->play();
    player->pause();
    player->update();
    EXPECT_FALSE(player->is_playing());
    EXPECT_FALSE(player->is_paused());
    EXPECT_FALSE(player->is_preparing());
    // Without an address, play() is ignored silently and reports no error.
    EXPECT_TRUE(errors.empty());
}

TEST_F(FfmpegVideoPlayerTest, FilesThatDoNotDecodeGiveAPrepareErrorNotABlackFrame) {
    std::vector<std::uint8_t> valid = test_support::read_bytes(video_path());
    // Makes sure the cut at 300 bytes below really shortens the file.
    ASSERT_GT(valid.size(), 400u);
    std::vector<std::uint8_t> noise(4096);
    // A fixed pattern, the same on every run: it begins 13, 151.
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>((i * 7919 + 13) % 251);
    test_support::write_bytes(folder / "noise.mp4", noise);
    test_support::write_bytes(folder / "truncated.mp4", std::vector<std::uint8_t>(valid.begin(), valid.begin() + 300));
    test_support::write_bytes(folder / "text.mp4", std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o'});

    struct Case {
        std::string address;
        base::ErrorKind kind;
    };
    for (const Case& c : {Case{folder / "noise.mp4", base::ErrorKind::Malformed},
                          Case{folder / "truncated.mp4", base::ErrorKind::Malformed},
                          Case{folder / "text.mp4", base::ErrorKind::Malformed},
                          Case{folder / "missing.mp4", base::ErrorKind::NotFound},
                          Case{"", base::ErrorKind::InvalidArgument}}) {
        // The list belongs to the fixture, so an error from the previous case would end the wait
        // below at once.
        errors.clear();
        auto player = make_player();
        player->set_address(c.address);
        player->prepare();
        // Asked for while the prepare is pending: when that fails, the request must neither start
        // playback nor add a second error.
        player->play();
        ASSERT_TRUE(pump_until(*player, [&] { return !errors.empty(); })) << c.address;
        EXPECT_EQ(errors.size(), 1u);
        ASSERT_TRUE(player->prepare_error().has_value()) << c.address;
        EXPECT_EQ(player->prepare_error()->kind, c.kind) << c.address << ": " << player->prepare_error()->describe();
        EXPECT_FALSE(player->is_prepared());
        EXPECT_FALSE(player->is_preparing());
        EXPECT_FALSE(player->is_playing());
        // A new address clears the error.
        player->set_address(video_path());
        EXPECT_FALSE(player->prepare_error().has_value());
    }
    // Not reset between cases, so it covers all of them.
    EXPECT_EQ(prepared_events, 0);
}

TEST_F(FfmpegVideoPlayerTest, AFrameAboveTheSizeCapIsRefusedBeforeDecoding) {
    FfmpegVideoOptions options;
    // Half the clip's width of 64.
    options.limits.max_width = 32;
    auto player = make_player(std::move(options));
    player->set_address(video_path());
    player->prepare();
    ASSERT_TRUE(pump_until(*player, [&] { return !errors.empty(); }));
    EXPECT_EQ(player->prepare_error()->kind, base::ErrorKind::TooLarge);
    // The texture stays empty, so nobody sees a picture from a refused video.
    EXPECT_TRUE(player->frame()->pixels.empty());
}

// Tiny and odd sizes once made the copy out of the decoder write past its
// buffer (the converter's padding); under the sanitizers any such write fails
// the test. Each plays (or would be refused with an error, never a crash).
TEST_F(FfmpegVideoPlayerTest, TinyAndOddSizesPlayWholeWithinTheirPlanes) {
    struct Case {
        const char* codec;
        int width;
        int height;
        const char* pixel_format;
        const char* file;
    };
    for (const Case& c : {Case{"mpeg4", 2, 2, "", "a.mp4"}, Case{"libx264", 2, 2, "", "b.mp4"},
                          Case{"libx264", 6, 6, "", "c.mp4"}, Case{"mpeg4", 30, 30, "", "d.mp4"},
                          Case{"libx264", 30, 30, "", "e.mp4"}, Case{"mpeg4", 16, 2, "", "f.avi"},
                          Case{"libx264", 9, 7, "yuv444p", "g.mkv"}, Case{"libx264", 6, 6, "yuv422p", "h.mkv"},
                          Case{"mjpeg", 7, 5, "", "i.avi"}}) {
        const std::string what = std::string(c.codec) + " " + std::to_string(c.width) + "x" +
                                 std::to_string(c.height) + " " + c.pixel_format;
        SCOPED_TRACE(what);
        test_support::TestVideo clip;
        clip.codec = c.codec;
        clip.width = c.width;
        clip.height = c.height;
        clip.pixel_format = c.pixel_format;
        ASSERT_EQ(test_support::write_test_video(folder / c.file, clip), "");
        errors.clear();
        auto player = make_player();
        ASSERT_TRUE(prepare(*player, folder / c.file)) << (errors.empty() ? "" : errors.front().describe());
        const auto& frame = *player->frame();
        EXPECT_EQ(frame.width, c.width);
        EXPECT_EQ(frame.height, c.height);
        EXPECT_EQ(frame.pixels.size(), platform::video_frame_bytes(platform::VideoPixels::Yuv420, c.width, c.height));
        player->set_time(0.75);
        ASSERT_TRUE(pump_until(*player, [&] { return shown_frame(*player) == 7; })) << shown_frame(*player);
        // Chroma of a grey is neutral everywhere, the last odd row and column too.
        const std::size_t luma = static_cast<std::size_t>(c.width) * c.height;
        for (std::size_t i = luma; i < frame.pixels.size(); ++i) ASSERT_NEAR(frame.pixels[i], 128, 3) << i;
        player->play();
        now += 5.0;
        ASSERT_TRUE(pump_until(*player, [&] { return end_events > 0; }));
        end_events = 0;
    }
    EXPECT_TRUE(errors.empty());
}

// Pictures decoded ahead and their spare buffers stay within the byte budget,
// whatever queue length is asked for.
TEST_F(FfmpegVideoPlayerTest, TheFrameQueueIsBoundedInBytes) {
    const std::size_t picture = platform::video_frame_bytes(platform::VideoPixels::Yuv420, 64, 32);
    struct Case {
        int frame_queue;
        std::size_t budget;
        std::size_t most;  // bytes held at most
    };
    for (const Case& c : {Case{12, 6 * picture, 4 * picture}, Case{12, 1, 4 * picture},
                          Case{3, 100 * picture, 5 * picture}}) {
        SCOPED_TRACE(std::to_string(c.frame_queue) + " frames, " + std::to_string(c.budget) + " bytes");
        FfmpegVideoOptions options;
        options.frame_queue = c.frame_queue;
        options.frame_queue_bytes = c.budget;
        auto player = make_player(std::move(options));
        ASSERT_TRUE(prepare(*player, video_path()));
        std::size_t most = 0;
        // Paused on the first picture while the worker fills what room there is, then playing through.
        for (int i = 0; i < 300; ++i) {
            player->update();
            most = std::max(most, player->frame_bytes_held());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        player->play();
        for (int i = 0; i < 40 && end_events == 0; ++i) {
            now += 0.05;
            for (int j = 0; j < 5; ++j) {
                player->update();
                most = std::max(most, player->frame_bytes_held());
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        EXPECT_GE(most, 2 * picture);
        EXPECT_LE(most, c.most);
    }
}

TEST_F(FfmpegVideoPlayerTest, OtherCodecsAndContainersPlay) {
    for (const auto& [codec, file] : {std::pair{"libx264", "h264.mkv"}, std::pair{"mjpeg", "mjpeg.avi"}}) {
        test_support::TestVideo clip;
        clip.codec = codec;
        ASSERT_EQ(test_support::write_test_video(folder / file, clip), "") << codec;
        auto player = make_player();
        ASSERT_TRUE(prepare(*player, folder / file)) << codec;
        // Also seeks, since finding a position differs between containers; 0.75 s is frame 7.
        player->set_time(0.75);
        ASSERT_TRUE(pump_until(*player, [&] { return shown_frame(*player) == 7; })) << codec;
    }
}

TEST_F(FfmpegVideoPlayerTest, WithSoundTheClockFollowsTheAudio) {
    test_support::TestVideo clip;
    clip.audio = true;
    ASSERT_EQ(test_support::write_test_video(folder / "sound.mp4", clip), "");
    // The player gets a plain pointer to this output, so it is declared first and destroyed last.
    platform::FakeAudioOutput audio;
    FfmpegVideoOptions options;
    options.audio = &audio;
    auto player = make_player(std::move(options));
    ASSERT_TRUE(prepare(*player, folder / "sound.mp4"));
    EXPECT_TRUE(player->has_audio());
    ASSERT_EQ(audio.streams().size(), 1u);
    const auto& stream = *audio.streams()[0];
    player->play();
    ASSERT_TRUE(pump_until(*player, [&] { return stream.frames_queued > 0; }));
    EXPECT_EQ(stream.sample_rate, 44100);
    EXPECT_EQ(stream.channels, 2);

    // The test's clock stands still; only the sound plays on.
    while (stream.played < 0.85) {
        audio.advance(0.05);
        // Waits for the player to refill an empty queue, or the next step would have nothing to
        // play. The second condition ends the last round, when no refill is needed.
        ASSERT_TRUE(pump_until(*player, [&] { return stream.queued > 0.0 || stream.played >= 0.85; }));
    }
    EXPECT_NEAR(player->time(), 0.85, 0.1);
    ASSERT_TRUE(pump_until(*player, [&] { return shown_frame(*player) >= 7; }));
    // 0.85 s give or take 0.1 s spans frames 7 to 9.
    EXPECT_LE(shown_frame(*player), 9);

    // Pause holds the sound too; a seek starts the sound over at the target.
    player->pause();
    // Checked without an update(): pause() itself must stop the stream.
    EXPECT_FALSE(stream.playing);
    player->set_time(0.2);
    // The seek starts the stream's count again at 0, so the player has to add the target of 0.2 s
    // to it.
    EXPECT_EQ(stream.played, 0.0);
    player->play();
    ASSERT_TRUE(pump_until(*player, [&] { return stream.frames_queued > 0; }));
    EXPECT_NEAR(player->time(), 0.2, 0.05);
}

TEST_F(FfmpegVideoPlayerTest, WhenTheSoundRunsDryTheClockStaysWhereTheSoundEnded) {
    test_support::TestVideo clip;
    clip.audio = true;
    ASSERT_EQ(test_support::write_test_video(folder / "sound.mp4", clip), "");
    platform::FakeAudioOutput audio;
    FfmpegVideoOptions options;
    options.audio = &audio;
    auto player = make_player(std::move(options));
    ASSERT_TRUE(prepare(*player, folder / "sound.mp4"));
    ASSERT_EQ(audio.streams().size(), 1u);
    const auto& stream = *audio.streams()[0];
    player->play();
    // Enough sound must be queued for the place where it ends to differ clearly from 0.
    ASSERT_TRUE(pump_until(*player, [&] { return stream.queued >= 0.1; }));

    // Everything queued plays out before the player tops the sound up (a
    // decoder behind under load); the test's clock stands still.
    double ended = stream.queued;
    audio.advance(10.0);
    EXPECT_EQ(stream.queued, 0.0);
    // Ten seconds were offered, but the position counts only the sound that was there.
    EXPECT_NEAR(player->time(), ended, 0.01);
    // This update may queue more sound; the position must not jump when it does.
    player->update();
    EXPECT_NEAR(player->time(), ended, 0.01);
    player->pause();
    EXPECT_NEAR(player->time(), ended, 0.01);
}

}  // namespace

namespace {

// Hands everything to another output and keeps the stream it makes, so a test
// can see how much sound the player has queued before it mixes.
class WatchedAudioOutput : public platform::AudioOutput {
public:
    // Keeps a reference, so the inner output must outlive this object.
    explicit WatchedAudioOutput(platform::AudioOutput& inner) : inner_(inner) {}
    std::unique_ptr<platform::AudioSource> create_source() override { return inner_.create_source(); }
    std::unique_ptr<platform::AudioStream> create_stream() override {
        auto made = inner_.create_stream();
        // Noted before ownership passes to the caller. It does not keep the stream alive, so it
        // may be used only while the player still has it.
        stream = made.get();
        return made;
    }
    void set_listener(const platform::AudioListenerPose& pose) override { inner_.set_listener(pose); }
    bool is_null() const override { return inner_.is_null(); }
    void update() override { inner_.update(); }

    const platform::AudioStream* stream = nullptr;  // the last made; the player owns it

private:
    platform::AudioOutput& inner_;
};

TEST_F(FfmpegVideoPlayerTest, OnARealOutputTheClockIsTheMixersAndOnTheNullOutputItIsTheFramesClock) {
    test_support::TestVideo clip;
    clip.audio = true;
    ASSERT_EQ(test_support::write_test_video(folder / "sound.mp4", clip), "");

    // OpenAL on a loopback device: the sound plays only as the test mixes it.
    auto loopback = platform::OpenAlAudioOutput::open_loopback(48000);
    // Where no loopback device opens, this half is skipped and the null output below is still
    // tested.
    if (loopback) {
        WatchedAudioOutput watched(*loopback.value());
        FfmpegVideoOptions options;
        options.audio = &watched;
        auto player = make_player(std::move(options));
        ASSERT_TRUE(prepare(*player, folder / "sound.mp4"));
        player->play();
        // 48000 frames a second * 0.05 s = 2400 frames, two samples each.
        std::vector<std::int16_t> mix(2400 * 2);  // 50 ms
        double mixed = 0.0;
        while (mixed < 1.0) {
            // Mix only once the player has handed the next 50 ms over: mixing
            // while the decoder is behind would play silence the clock skips.
            ASSERT_TRUE(pump_until(*player, [&] {
                // The stream is null until the player makes one. Besides 50 ms of queued sound,
                // the position must have caught up with what was mixed, to within one 50 ms step
                // and 10 ms of slack.
                return watched.stream && watched.stream->queued_seconds() >= 0.05 && player->time() >= mixed - 0.06;
            }));
            loopback.value()->render(mix.data(), 2400);
            mixed += 0.05;
        }
        // The test's clock never moved: the picture follows the mixed sound.
        ASSERT_TRUE(pump_until(*player, [&] { return player->time() >= 0.9; }));
        EXPECT_NEAR(player->time(), 1.0, 0.1);
        ASSERT_TRUE(pump_until(*player, [&] { return shown_frame(*player) >= 9; }));
        // 1.0 s is the border between frames 9 and 10, so both are accepted.
        EXPECT_LE(shown_frame(*player), 10);
    }

    platform::NullAudioOutput null_output;
    FfmpegVideoOptions options;
    options.audio = &null_output;
    auto player = make_player(std::move(options));
    ASSERT_TRUE(prepare(*player, folder / "sound.mp4"));
    // The sound track is still reported, though this output does not drive the clock.
    EXPECT_TRUE(player->has_audio());
    player->play();
    // Here the test's clock counts again: 0.65 s is frame 6, and the position matches it closely.
    now += 0.65;
    ASSERT_TRUE(pump_until(*player, [&] { return shown_frame(*player) == 6; }));
    EXPECT_NEAR(player->time(), 0.65, 1e-6);
}

}  // namespace
