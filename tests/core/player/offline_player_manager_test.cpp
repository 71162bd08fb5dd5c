// The player driver on the fake video player and a stepped clock: media
// set-up for image and video scenes, the video lookup, the state machine and
// its end test, the slider and labels, seeking from each ray, moving between
// scenes, the navigation type and the button layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/log.h"
#include "core/player/player_fixture.h"
#include "core/shell/AnalyticsManager.h"
#include "core/shell/analytics_prefab.h"
#include "platform/http/fake_http_client.h"

namespace {

using player_test::kFrame;
using player_test::PlayerFixture;

// ---- BeautifulTime ----

TEST(BeautifulTime, ClockComponentsOfTheRoundedDuration) {
    struct Case {
        double seconds;
        const char* text;
    };
    // The pairs around 59.9995 pin rounding to the millisecond before the split: 59.9996 becomes
    // 60.000 and reads "1:00", while 59.9994 becomes 59.999 and its seconds part is still 59. In
    // the row of a day plus 65 s the hours part wraps to 0 but is still printed, so the total
    // duration, not the hours part, chooses the three-part form. Minutes are not padded after
    // hours. Negative, non-finite and huge values fall back to "0:00".
    const Case cases[] = {
        {0, "0:00"},
        {65, "1:05"},
        {3599, "59:59"},
        {3600, "1:0:00"},
        {3725, "1:2:05"},
        {59.9996, "1:00"},
        {59.9994, "0:59"},
        {86400 + 65, "0:1:05"},
        {7.9, "0:07"},
        {-1, "0:00"},
        {-0.0, "0:00"},
        {std::numeric_limits<double>::quiet_NaN(), "0:00"},
        {std::numeric_limits<double>::infinity(), "0:00"},
        {1e300, "0:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(Offline_Player_Manager::BeautifulTime(c.seconds), c.text) << c.seconds;
}

// ---- Media set-up ----

TEST_F(PlayerFixture, AnImageSceneGoesToTheSphereAndHidesTheVideo) {
    add_scene(11, "IMAGE", "quay.jpg");
    Offline_Player_Manager& opm = load();
    // The set-up delay is 0.5 s. Stopping at 0.45 s and then at 0.55 s brackets it, so a shorter
    // or a longer delay fails one of the two groups of checks.
    world_.run_for(0.45f, kFrame);
    EXPECT_FALSE(opm.media_set_up());
    EXPECT_FALSE(session_->in_story);
    world_.run_for(0.1f, kFrame);
    ASSERT_TRUE(opm.media_set_up());
    EXPECT_TRUE(session_->in_story);
    EXPECT_EQ(calls.front(), "Load_Image " + scene_folder() + "quay.jpg");
    EXPECT_TRUE(active(opm.image_Sphere));
    EXPECT_FALSE(active(opm.video_player_object));
    EXPECT_EQ(count("hotspots shown"), 0);
    // An image scene must leave the decoder alone entirely; even setting an address would show up
    // in this list.
    EXPECT_TRUE(vp_.calls.empty());
}

// The image starts decoding when the scene starts, so the set-up delay hides
// the decode; the sphere is given the same path once the delay is over.
TEST_F(PlayerFixture, ASceneImageIsDecodedAheadDuringTheSetUpDelay) {
    add_scene(11, "IMAGE", "quay.jpg");
    Offline_Player_Manager& opm = load();
    // One frame is enough for the scene to start, and far too short for the set-up delay to end.
    world_.run_for(kFrame, kFrame);
    EXPECT_FALSE(opm.media_set_up());
    EXPECT_EQ(decoded_ahead, std::vector<std::string>{scene_folder() + "quay.jpg"});
    EXPECT_EQ(count("Load_Image " + scene_folder() + "quay.jpg"), 0);
    world_.run_for(0.55f, kFrame);
    ASSERT_TRUE(opm.media_set_up());
    EXPECT_EQ(count("Load_Image " + scene_folder() + "quay.jpg"), 1);
    // Still one entry: the set-up hands the path to the sphere without asking for a second early
    // decode.
    EXPECT_EQ(decoded_ahead.size(), 1u);
}

TEST_F(PlayerFixture, AnIdleVideoPlayerInAnImageSceneEndsOnlyAfterTwoSecondsOfFrames) {
    add_scene(11, "IMAGE", "quay.jpg");
    Offline_Player_Manager& opm = load();
    world_.run_for(1.8f, kFrame);
    EXPECT_FALSE(opm.finished);
    EXPECT_EQ(count("Pause_Dynamic_Hotspots"), 0);
    world_.run_for(1.0f, kFrame);
    EXPECT_TRUE(opm.finished);
    EXPECT_TRUE(active(opm.play_btn));
    EXPECT_FALSE(active(opm.pause_btn));
    EXPECT_EQ(opm.time_slider->value(), 0.0f);  // length 0: no division
    EXPECT_FALSE(time_states.empty());
}

// With no video address there is nothing to prepare, so a play request must not enter the wait for
// preparation. If it did, the wait would run out and show error 12 over a scene that is working
// normally.
TEST_F(PlayerFixture, AnImageScenesPlayControlStartsNothingAndReportsNoError) {
    add_scene(11, "IMAGE", "quay.jpg");
    Offline_Player_Manager& opm = load();
    world_.run_for(0.6f, kFrame);
    ASSERT_TRUE(opm.media_set_up());
    // The play control, by a click or by the gaze's fill, long past the
    // time a video would take to prepare.
    for (int i = 0; i < 3; ++i) opm.Play_Video();
    // The clock has to pass the give-up time, because an unwanted wait would report its error only
    // then. The coarse 0.1 s step keeps the long run short.
    world_.run_for(Offline_Player_Manager::kPrepareGiveUpSeconds + 1.0f, 0.1f);
    for (const char* call : {"prepare", "play"})
        EXPECT_EQ(std::count(vp_.calls.begin(), vp_.calls.end(), call), 0) << call;
    // No retry of the play may be left scheduled, or it would go on firing for as long as the
    // scene is shown.
    EXPECT_FALSE(opm.is_invoking("Play_Video"));
    ASSERT_TRUE(Notify::ins);
    EXPECT_EQ(Notify::ins->info_txt->text.find("(12)"), std::string::npos) << Notify::ins->info_txt->text;
}

TEST_F(PlayerFixture, AVideoSceneFindsItsFileByTheKeyAndPlaysOncePrepared) {
    // The record asks for the 720 file but only a 1080 one exists for key 101, the part of the
    // media name before the underscore. The 102 file has the wanted resolution and the wrong key,
    // so a match on the suffix would pick it.
    touch(scene_folder() + "101_1080.mp4");
    touch(scene_folder() + "102_720.mp4");
    add_scene(101, "VIDEO", "101_720.mp4");
    record().videoControls = 1;
    session_->jump_time_for_next_scene = 2.5f;
    vp_.set_prepare_updates(static_cast<int>(3.0f / kFrame));  // 3 s of frames
    vp_.set_stream_length(20.0);
    Offline_Player_Manager& opm = load();
    world_.run_for(0.55f, kFrame);
    ASSERT_EQ(opm.path, scene_folder() + "101_1080.mp4");
    EXPECT_EQ(vp_.calls.front(), "set_address " + scene_folder() + "101_1080.mp4");
    EXPECT_FALSE(active(opm.image_Sphere));
    EXPECT_TRUE(active(opm.video_player_object));
    EXPECT_EQ(count("hotspots shown"), 1);
    EXPECT_EQ(shown_texture, opm.video_texture());
    // The clock is now at about 3.45 s. Preparation began at the 0.5 s set-up and takes 3 s, so it
    // ends just after this point and the player must still be waiting.
    world_.run_for(2.9f, kFrame);
    EXPECT_FALSE(vp_.is_playing());
    // Play is retried every half second, so the first retry that finds the video prepared comes at
    // about 4.0 s. By 4.45 s some 0.45 s have played, which puts the time near 2.95 and inside the
    // range below.
    world_.run_for(1.0f, kFrame);
    ASSERT_TRUE(vp_.is_playing());
    EXPECT_GE(vp_.time(), 2.5);  // started at the jump time, then played on
    EXPECT_LT(vp_.time(), 3.1);
    // Exactly one seek: the retries made while the video was preparing must not each move the time
    // to the jump point.
    EXPECT_EQ(vp_.count("set_time 2.5"), 1);
    EXPECT_EQ(opm.total_time_label->text, "0:20");
    EXPECT_TRUE(active(opm.pause_btn));
    EXPECT_FALSE(active(opm.play_btn));
    EXPECT_EQ(opm.video_texture()->width, 4);  // the fake's frame reached the texture
    EXPECT_GE(opm.video_texture()->revision, 1u);
    world_.run_for(1.0f, kFrame);
    // A tolerance of 0.01 on a 20 s stream lets the slider trail the decoder by 0.2 s at most.
    EXPECT_NEAR(opm.time_slider->value(), vp_.time() / 20.0, 0.01);
    EXPECT_EQ(opm.current_time_label->text, "0:03");
}

// One row of the lookup table: the files put in the scene folder, the media name in the scene
// record and the file the lookup must choose. An empty media_name stands for a record without one,
// and an empty found means that no path may be set.
struct LookupCase {
    const char* name;
    std::vector<std::string> files;
    std::optional<std::string> media_name;
    std::optional<std::string> found;  // file name under the scene folder
};

// googletest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// LookupCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }

class VideoLookup : public PlayerFixture, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(VideoLookup, ComparesFileNamesOnly) {
    const LookupCase& c = GetParam();
    for (const std::string& f : c.files) touch(scene_folder() + f);
    // The row's name drives this step: renaming "missing_folder" in the table would quietly turn
    // it into a second empty-folder case.
    if (std::string(c.name) == "missing_folder") std::filesystem::remove_all(scene_folder());
    add_scene(5, "VIDEO", c.media_name);
    Offline_Player_Manager& opm = load();
    // The lookup is called directly, without running the clock, so the result does not depend on
    // the set-up delay.
    opm.Load_Media_File();
    // The streamed *opm.path is evaluated only when the expectation fails, which is exactly when
    // the optional holds a value, so an empty path is not dereferenced.
    if (c.found)
        EXPECT_EQ(opm.path, scene_folder() + *c.found);
    else
        EXPECT_FALSE(opm.path.has_value()) << *opm.path;
}

// The row names become part of the test names, so they must be unique and made of letters, digits
// and underscores. In "first_by_name" the order is that of strings, not of resolutions:
// "7_1080.mp4" sorts before "7_480.mp4" because '1' comes before '4'. In "empty_key" nothing
// stands before the underscore, and an empty key must match no file rather than every file.
INSTANTIATE_TEST_SUITE_P(
    Table, VideoLookup,
    ::testing::Values(LookupCase{"other_suffix", {"101_1080.mp4", "102_720.mp4"}, "101_720.mp4", "101_1080.mp4"},
                      // The story folder's name holds "101"; only file names count.
                      LookupCase{"key_in_folder_name_only", {"102_720.mp4"}, "101_720.mp4", std::nullopt},
                      LookupCase{"empty_folder", {}, "101_720.mp4", std::nullopt},
                      LookupCase{"missing_folder", {}, "101_720.mp4", std::nullopt},
                      LookupCase{"no_media_name", {"101_720.mp4"}, std::nullopt, std::nullopt},
                      LookupCase{"key_without_underscore", {"a.mp4", "intro.mp4"}, "intro", "intro.mp4"},
                      LookupCase{"empty_key", {"a.mp4"}, "_720.mp4", std::nullopt},
                      // A key inside another file's name is another scene's video.
                      LookupCase{"key_inside_other_names", {"b7_720.mp4", "a7_720.mp4"}, "7_1080.mp4", std::nullopt},
                      LookupCase{"key_ending_another_key", {"14_720.mp4", "4_720.mp4"}, "4_1080.mp4", "4_720.mp4"},
                      // The scene's own file wins over one of another resolution listed first.
                      LookupCase{"exact_name_first", {"7_1080.mp4", "7_720.mp4"}, "7_720.mp4", "7_720.mp4"},
                      // Of several other resolutions, the first by name, so the same file wins everywhere.
                      LookupCase{"first_by_name", {"7_480.mp4", "7_1080.mp4"}, "7_720.mp4", "7_1080.mp4"}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing file is reported to the viewer but does not stop the set-up: the hotspots are still
// shown, so the viewer can leave the scene through them. The decoder gets no call, as there is no
// address to give it.
TEST_F(PlayerFixture, AVideoWithoutItsFileShowsError12AndStillSetsUpTheScene) {
    add_scene(5, "VIDEO", "5_720.mp4");
    Offline_Player_Manager& opm = load();
    world_.run_for(0.6f, kFrame);
    ASSERT_TRUE(Notify::ins);
    EXPECT_TRUE(Notify::ins->info_txt->text.find("(12)") != std::string::npos) << Notify::ins->info_txt->text;
    EXPECT_EQ(count("hotspots shown"), 1);
    EXPECT_TRUE(opm.media_set_up());
    EXPECT_TRUE(vp_.calls.empty());
}

TEST_F(PlayerFixture, AVideoThatFailsOrNeverPreparesEndsWithError12) {
    // Both ways of not becoming ready must end the same way. The scene list is cleared on each
    // pass so that the second load does not see two scenes with the same id.
    for (bool fails : {true, false}) {
        SCOPED_TRACE(fails ? "prepare fails" : "prepare never ends");
        touch(scene_folder() + "5_720.mp4");
        session_->scenes.clear();
        add_scene(5, "VIDEO", "5_720.mp4");
        vp_.set_prepare_updates(-1);
        if (fails) vp_.fail_prepare(base::make_error(base::ErrorKind::Malformed, "not a video"));
        Offline_Player_Manager& opm = load();
        // A reported failure has to surface within 2 s, well before the give-up time. A
        // preparation that just hangs can be recognised only by waiting that time out.
        world_.run_for(fails ? 2.0f : Offline_Player_Manager::kPrepareGiveUpSeconds + 1.0f, 0.1f);
        EXPECT_NE(Notify::ins->info_txt->text.find("(12)"), std::string::npos);
        // Giving up must also cancel the retry; otherwise the error would be raised again on later
        // tries.
        EXPECT_FALSE(opm.is_invoking("Play_Video"));
        EXPECT_FALSE(vp_.is_playing());
    }
}

// ---- State machine ----

class VideoScene : public PlayerFixture {
protected:
    // Brings a video scene to the playing state and clears the recorded seam calls, so that tests
    // count only what they cause themselves. Settings such as looping must be made on vp_ before
    // this call. The check inside is an EXPECT because ASSERT macros cannot be used in a function
    // that returns a value.
    Offline_Player_Manager& start_video(double length = 10.0) {
        touch(scene_folder() + "7_720.mp4");
        add_scene(7, "VIDEO", "7_720.mp4");
        vp_.set_stream_length(length);
        Offline_Player_Manager& opm = load();
        world_.run_for(1.1f, kFrame);  // set-up at 0.5 s, prepared at once, started at the 1 s retry
        EXPECT_TRUE(vp_.is_playing());
        calls.clear();
        return opm;
    }
};

TEST_F(VideoScene, TheEndPausesThenPlayResetsTheDynamicHotspots) {
    Offline_Player_Manager& opm = start_video(3.0);
    // The extra second past the 3 s stream gives the half-second samples time to notice that the
    // end was reached.
    world_.run_for(4.0f, kFrame);
    ASSERT_TRUE(opm.finished);
    EXPECT_TRUE(active(opm.play_btn));
    EXPECT_GE(count("Pause_Dynamic_Hotspots"), 1);  // on every sample while it stays at the end
    calls.clear();
    base::LogCapture log;
    // Playing from the finished state is a restart: the time goes back to 0 and the dynamic
    // hotspots are reset before they are resumed. The whole list is compared, so the order counts
    // and an additional call fails too.
    opm.Play_Video();
    EXPECT_FALSE(opm.finished);
    EXPECT_TRUE(log.contains("CRAP"));
    EXPECT_TRUE(vp_.is_playing());
    EXPECT_EQ(vp_.time(), 0.0);
    std::vector<std::string> expected = {"Reset_Dynamic_Hotspots", "Resume_Dynamic_Hotspots"};
    EXPECT_EQ(calls, expected);
}

TEST_F(VideoScene, ALoopingVideoNeverEnds) {
    vp_.set_loop(true);
    Offline_Player_Manager& opm = start_video(2.0);
    // Six seconds on a 2 s stream wrap around about three times, so the end test gets several
    // chances to take a wrap for an end.
    world_.run_for(6.0f, kFrame);
    EXPECT_FALSE(opm.finished);
    EXPECT_TRUE(vp_.is_playing());
    EXPECT_LT(vp_.time(), 2.0);
}

// Two pauses are told apart. Pause_Sphere_Media and Resume_Sphere_Media work through media_paused
// and do nothing when the state already matches, while Pause_Video sets paused and is resumed by
// Play_Video.
TEST_F(VideoScene, ViewerPauseResumesInPlaceAndSphereMediaActsOnlyInItsState) {
    Offline_Player_Manager& opm = start_video();
    world_.run_for(1.0f, kFrame);
    opm.Resume_Sphere_Media();  // playing: nothing to resume
    EXPECT_EQ(count("Resume_Dynamic_Hotspots"), 0);
    opm.Pause_Sphere_Media();
    EXPECT_TRUE(opm.media_paused);
    EXPECT_FALSE(vp_.is_playing());
    opm.Pause_Sphere_Media();  // paused: nothing more
    EXPECT_EQ(count("Pause_Dynamic_Hotspots"), 1);
    opm.Resume_Sphere_Media();
    EXPECT_FALSE(opm.media_paused);
    EXPECT_TRUE(vp_.is_playing());
    EXPECT_TRUE(active(opm.pause_btn));

    double at = vp_.time();
    opm.Pause_Video();
    EXPECT_TRUE(opm.paused);
    EXPECT_TRUE(active(opm.play_btn));
    world_.run_for(0.5f, kFrame);
    // The decoder's call list is emptied so that the comparison below proves the resume is a bare
    // "play" with no set_time before it.
    vp_.calls.clear();
    opm.Play_Video();  // resumes without moving the time
    EXPECT_TRUE(vp_.is_playing());
    // The flag is still set after the resume, so it must not be read as "the video is standing
    // still now".
    EXPECT_TRUE(opm.paused);
    EXPECT_EQ(vp_.calls, std::vector<std::string>{"play"});
    EXPECT_NEAR(vp_.time(), at, 1e-9);
}

TEST_F(VideoScene, AutoPausedResumesWithoutSeeking) {
    Offline_Player_Manager& opm = start_video();
    world_.run_for(1.0f, kFrame);
    // The state of an automatic pause is built by hand: the flag, a stopped decoder and
    // media_paused. Play_Video must then resume in place, clear media_paused and restart the
    // dynamic hotspots once.
    opm.auto_paused = true;
    vp_.pause();
    opm.media_paused = true;
    vp_.calls.clear();
    opm.Play_Video();
    EXPECT_EQ(vp_.calls, std::vector<std::string>{"play"});
    EXPECT_FALSE(opm.media_paused);
    EXPECT_EQ(count("Resume_Dynamic_Hotspots"), 1);
}

// A scene held by an automatic pause from its start (it waits for a hotspot)
// plays by the resuming path, which writes no length: the samples do.
TEST_F(VideoScene, AVideoHeldFromItsStartShowsItsLengthOnceItPlays) {
    touch(scene_folder() + "7_720.mp4");
    add_scene(7, "VIDEO", "7_720.mp4");
    vp_.set_stream_length(75.0);
    Offline_Player_Manager& opm = load();
    // The flag is set before the clock runs, so it is already there when the set-up asks for the
    // play.
    opm.auto_paused = true;
    world_.run_for(1.1f, kFrame);
    opm.Play_Video();
    // At one sample each half second, 1.2 s holds at least two, enough for the length to reach the
    // label: 75 s reads "1:15".
    world_.run_for(1.2f, kFrame);
    EXPECT_TRUE(vp_.is_playing());
    EXPECT_EQ(opm.total_time_label->text, "1:15");
}

// A stop-auto-play hotspot built as the scene opens: the video does not
// start by itself but stands at its start with the play control shown, and
// the viewer's play starts it with the hotspots that follow it.
TEST_F(VideoScene, AHotspotsHoldKeepsTheVideoAtItsStartUntilTheViewerPlays) {
    touch(scene_folder() + "7_720.mp4");
    add_scene(7, "VIDEO", "7_720.mp4");
    vp_.set_stream_length(75.0);
    Offline_Player_Manager& opm = load();
    world_.run_for(0.6f, kFrame);  // the set-up has run and asked for the play
    // The hold lands between the play request made at 0.5 s and its retry at 1 s. It therefore has
    // to stop a start that is already scheduled, not just pause a running video.
    opm.Hold_For_Hotspot();
    world_.run_for(3.0f, kFrame);
    EXPECT_FALSE(vp_.is_playing());
    EXPECT_NEAR(vp_.time(), 0.0, 1e-6);
    EXPECT_TRUE(active(opm.play_btn));
    EXPECT_FALSE(active(opm.pause_btn));
    EXPECT_EQ(opm.total_time_label->text, "1:15");
    // Counted relative to this point, because the opening of the scene may already have resumed
    // the hotspots.
    const int resumes = count("Resume_Dynamic_Hotspots");
    opm.Play_Video();
    EXPECT_TRUE(vp_.is_playing());
    EXPECT_TRUE(active(opm.pause_btn));
    EXPECT_EQ(count("Resume_Dynamic_Hotspots"), resumes + 1);
    world_.run_for(1.0f, kFrame);
    EXPECT_GT(vp_.time(), 0.5);
    // A hold on a video already playing pauses it, and the next play resumes it.
    opm.Hold_For_Hotspot();
    EXPECT_FALSE(vp_.is_playing());
    opm.Play_Video();
    EXPECT_TRUE(vp_.is_playing());
}

TEST_F(VideoScene, SamplesFeedTheDynamicHotspotsAboutEveryHalfSecond) {
    start_video();
    time_states.clear();
    world_.run_for(2.0f, kFrame);
    // Samples fall on frame boundaries and the window starts partway between two of them, so 2 s
    // can hold three or four. The strict increase below also rules out reporting the same time
    // twice.
    EXPECT_GE(time_states.size(), 3u);
    EXPECT_LE(time_states.size(), 4u);
    for (std::size_t i = 1; i < time_states.size(); ++i) EXPECT_GT(time_states[i], time_states[i - 1]);
}

// ---- Seeking ----

class Seeking : public VideoScene {
protected:
    // A point on the slide area at fraction `f` of its width.
    static engine::Vec3 at(float f) { return {-100.0f + 200.0f * f, 0.0f, 10.0f}; }
};

// The slide area runs from x = -100 to 100, so the aim 0.25 points at x = -50 and gives 0.25 of 40
// s, or 10 s. The aim 1.25 points at x = 150, beyond the right end, and both the slider and the
// time stop at the end, 1.0 and 40 s.
TEST_F(Seeking, GazeAndControllerSetTheSliderAndTheTimeUnclamped) {
    Offline_Player_Manager& opm = start_video(40.0);
    engine::Object& head = world_.create_object("Head");
    head_ = head.weak();
    engine::Object& controller = world_.create_object("Controller");
    // The controller's ray is taken from this child, not from the controller itself; only the
    // pointer is turned below.
    engine::Object& pointer = world_.create_object("Pointer", &controller);
    controller_ = controller.weak();
    struct Case {
        float aim;
        float slider;
        double time;
    };
    for (const Case& c : {Case{0.25f, 0.25f, 10.0}, Case{1.0f, 1.0f, 40.0}, Case{1.25f, 1.0f, 40.0}}) {
        SCOPED_TRACE(c.aim);
        // The slider is moved away from each expected value first, so a seek that fails to write
        // it cannot pass on a leftover.
        opm.time_slider->set_value(0.5f);
        calls.clear();
        head.transform().look_at(at(c.aim));
        opm.Change_Video_Time_Gaze();
        EXPECT_NEAR(opm.time_slider->value(), c.slider, 1e-4);
        EXPECT_NEAR(vp_.time(), c.time, 1e-3);
        ASSERT_EQ(calls.size(), 1u);
        // rfind with position 0 is a prefix test. The prefix "Jump_To_Time " has 13 characters,
        // which is where the number starts in the next check.
        EXPECT_EQ(calls[0].rfind("Jump_To_Time ", 0), 0u);
        EXPECT_NEAR(std::stod(calls[0].substr(13)), c.time, 1e-3);  // the clamped time, as the decoder's

        opm.time_slider->set_value(0.5f);
        pointer.transform().look_at(at(c.aim));
        opm.Change_Video_Time_Controller();
        EXPECT_NEAR(opm.time_slider->value(), c.slider, 1e-4);
        EXPECT_NEAR(vp_.time(), c.time, 1e-3);
    }
}

TEST_F(Seeking, TheMouseSetsTheTimeButLeavesTheSliderToTheFrame) {
    Offline_Player_Manager& opm = start_video(40.0);
    world_.input().move_mouse_to({640.0f, 360.0f});  // the screen centre: the middle of the slide area
    // A frame of zero length lets the input take the new mouse position without moving the video
    // on.
    world_.run_frame(0.0f);
    // The value 0.9 is far from the 0.5 the mouse points at, so a slider written by the seek would
    // be noticed. The time still goes to half of 40 s.
    opm.time_slider->set_value(0.9f);
    opm.Change_Video_Time();
    EXPECT_NEAR(opm.time_slider->value(), 0.9f, 1e-6);
    EXPECT_NEAR(vp_.time(), 20.0, 0.05);
}

TEST_F(Seeking, AMissOrAnAreaOfNoWidthChangesNothing) {
    Offline_Player_Manager& opm = start_video(40.0);
    engine::Object& head = world_.create_object("Head");
    head_ = head.weak();
    // This aim passes far above the slide area, so the ray finds no point on it and the time must
    // stay exactly as it was.
    head.transform().look_at({0.0f, 50.0f, 10.0f});
    double before = vp_.time();
    opm.Change_Video_Time_Gaze();
    EXPECT_EQ(vp_.time(), before);
    head.transform().look_at(at(0.25f));
    // Now the ray is aimed at a point that was valid, but the width is 0. Turning the hit into a
    // fraction would divide by zero, and the result could reach the slider as a non-finite value
    // or the hotspots as a jump.
    opm.handle_slide_area_rect->set_size({0.0f, 20.0f});
    opm.Change_Video_Time_Gaze();
    EXPECT_EQ(vp_.time(), before);
    EXPECT_TRUE(std::isfinite(opm.time_slider->value()));
    EXPECT_EQ(count("Jump_To_Time 0"), 0);
}

// ---- Moving between scenes ----

TEST_F(PlayerFixture, LoadNextSceneStoresTheIndexOrKeepsItAndReloadsOnce) {
    add_scene(11, "IMAGE", "a.jpg");
    add_scene(12, "IMAGE", "b.jpg");
    load();
    world_.run_for(0.6f, kFrame);
    // A handle, not an address: the reloaded scene's player may well be
    // allocated where the first one was.
    engine::Weak<Offline_Player_Manager> first(&player());
    // The argument is a scene id, not an index: id 12 is the second scene, hence index 1. The
    // index is stored at once, and the next frame is enough for the reloaded scene to have
    // replaced the old player.
    first->Load_Next_Scene(12);
    EXPECT_EQ(session_->current_scene_index, 1);
    world_.run_frame(kFrame);
    ASSERT_TRUE(Offline_Player_Manager::ins);
    EXPECT_FALSE(first.alive());
    world_.run_for(0.6f, kFrame);
    EXPECT_EQ(calls.back(), "Load_Image " + scene_folder() + "b.jpg");

    player().Load_Next_Scene(99);  // no such scene: the same one again
    EXPECT_EQ(session_->current_scene_index, 1);
    world_.run_frame(kFrame);
    world_.run_for(0.6f, kFrame);
    EXPECT_EQ(calls.back(), "Load_Image " + scene_folder() + "b.jpg");
    // One load from the first move and one from the repeat; a reload requested twice would raise
    // the count.
    EXPECT_EQ(count("Load_Image " + scene_folder() + "b.jpg"), 2);
}

TEST_F(PlayerFixture, LoadSceneRecordsTheSceneBeingShown) {
    analytics::AnalyticsServices services;
    services.data_folder = platform::DataFolder::open(folder_.path()).value();
    services.http = std::make_shared<platform::FakeHttpClient>();
    // No connection, a fixed time and a fixed seed keep the run independent of the machine and the
    // network, and the event is looked for in the data folder.
    services.connected = [] { return false; };
    services.now = [] { return std::string("2024-01-02 03:04:05"); };
    services.session_seed = 7;
    shell::build_analytics_manager(world_, std::move(services));
    session_->last_opened_guid = "story-9";
    add_scene(11, "IMAGE", "a.jpg");
    add_scene(12, "IMAGE", "b.jpg");
    // Starting at index 1 shows that the recorded GUID is the current scene's id, 12, and not that
    // of the first scene or of the story.
    session_->current_scene_index = 1;
    load();
    world_.run_frame(kFrame);
    std::string recorded;
    // All files are joined so that the test need not know their names. The iterator throws if the
    // folder was not created, which fails the test as well.
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path() + "/Analytics")) {
        std::ifstream in(entry.path(), std::ios::binary);
        recorded += std::string(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_NE(recorded.find("LOAD_SCENE"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("\"GUID\":\"12\""), std::string::npos) << recorded;
}

TEST_F(PlayerFixture, AStoryWithoutScenesSetsNothingUp) {
    Offline_Player_Manager& opm = load();
    world_.run_for(1.0f, kFrame);
    EXPECT_FALSE(opm.media_set_up());
    EXPECT_TRUE(calls.empty());
}

// ---- Navigation type and layout ----

TEST_F(PlayerFixture, NavigationTypeFromTheFirstItem) {
    add_scene(11, "IMAGE", "a.jpg");
    Offline_Player_Manager& opm = load();
    // The pointer is shared with the scene record, so the edits below are what Check_Nav_Type
    // reads on its next call.
    auto nav = record()._navigation;
    auto item_with = [](bool pins) {
        auto it = std::make_shared<item>();
        // The lambda's parameter hides the type of the same name, so the type needs the leading
        // "::".
        if (pins) it->pins = std::make_shared<::pins>();
        return it;
    };
    // LIST is set by hand so that "unchanged" can be told from a reset to NONE. An items record
    // that exists but is empty does give NONE.
    opm.navigation_type = Navigation_Type::LIST;
    opm.Check_Nav_Type();  // no items record: unchanged
    EXPECT_EQ(opm.navigation_type, Navigation_Type::LIST);
    nav->_itemsList = std::make_shared<items>();
    opm.Check_Nav_Type();
    EXPECT_EQ(opm.navigation_type, Navigation_Type::NONE);
    // The first item alone decides: pins there mean MAP even though the second has none, and the
    // swapped list below gives LIST.
    nav->_itemsList->items_List = {item_with(true), item_with(false)};
    opm.Check_Nav_Type();
    EXPECT_EQ(opm.navigation_type, Navigation_Type::MAP);
    nav->_itemsList->items_List = {item_with(false), item_with(true)};
    opm.Check_Nav_Type();
    EXPECT_EQ(opm.navigation_type, Navigation_Type::LIST);
}

TEST_F(PlayerFixture, SetupPositionsForVideoControlsAndForAnImageScene) {
    touch(scene_folder() + "7_720.mp4");
    add_scene(7, "VIDEO", "7_720.mp4");
    add_scene(8, "IMAGE", "b.jpg");
    record().videoControls = 1;
    record()._navigation->_itemsList = std::make_shared<items>();
    record()._navigation->_itemsList->items_List = {std::make_shared<item>()};  // a list story

    Offline_Player_Manager& video = load();
    // Read before the set-up runs, so that it holds the place the scene gave the panel.
    engine::Vec3 panel_before = video.nav_list_rect_transform->transform().position();
    world_.run_for(0.6f, kFrame);
    EXPECT_TRUE(video.show_video_controlls);
    EXPECT_TRUE(active(video.player_button));
    EXPECT_TRUE(active(video.navigation_button));
    engine::Vec3 nav_at = video.navigation_button->transform().position();
    EXPECT_NEAR(nav_at.x, 5.0f, 1e-4);
    EXPECT_EQ(video.player_button->object().parent()->name(), "Canvas");
    EXPECT_EQ(video.player_button->anchor_min.x, 0.5f);
    EXPECT_EQ(video.player_button->anchored_position().x, 0.0f);
    // Both buttons turn their readable side (behind the forward axis) to the
    // viewer at the origin, so their captions are not mirrored.
    auto reads_towards_origin = [](const engine::RectTransform& button) {
        const engine::Vec3 at = button.transform().position();
        // The forward axis is compared with the direction from the origin to the button. A cosine
        // above 0.99 allows a tilt of about 8 degrees; a button turned the wrong way round would
        // give a negative value.
        return engine::dot(button.transform().forward(), at) > 0.99f * at.magnitude();
    };
    EXPECT_TRUE(reads_towards_origin(*video.player_button));
    engine::Vec3 panel_after = video.nav_list_rect_transform->transform().position();
    EXPECT_NEAR((panel_after - panel_before).x, 0.0f, 1e-4);  // the panel keeps the scene's place
    EXPECT_EQ(video.nav_list_rect_transform->object().parent()->name(), "Canvas");

    session_->current_scene_index = 1;
    Offline_Player_Manager& image = load();
    world_.run_for(0.6f, kFrame);
    EXPECT_FALSE(image.show_video_controlls);
    EXPECT_FALSE(active(image.player_button));
    EXPECT_EQ(image.navigation_button->object().parent()->name(), "Canvas");
    // Without video controls the navigation button takes the horizontal place of the hidden player
    // button instead of standing 5 to its side.
    EXPECT_NEAR((image.navigation_button->transform().position() - image.player_button->transform().position()).x, 0.0f,
                1e-4);
    EXPECT_TRUE(reads_towards_origin(*image.navigation_button));
    engine::RectTransform& panel = *image.nav_list_rect_transform;
    EXPECT_EQ(panel.object().parent()->name(), "Rotate Follower");
    EXPECT_NEAR(panel.anchored_position().y, -520.14f, 1e-3);
    EXPECT_NEAR(panel.anchored_z(), 348.0f, 1e-3);
    EXPECT_EQ(panel.anchor_min.y, 0.0f);
    engine::Vec3 angles = panel.transform().euler_angles();
    engine::Quat expected = engine::Quat::euler({-35.0f, 180.0f, 0.0f});
    engine::Quat got = panel.transform().rotation();
    // A quaternion and its negative are the same rotation, so the absolute value of their dot
    // product is compared with 1. Euler angles can be written in several ways for one rotation and
    // are used only in the failure message.
    EXPECT_NEAR(std::abs(expected.x * got.x + expected.y * got.y + expected.z * got.z + expected.w * got.w), 1.0f, 1e-4)
        << angles.x << " " << angles.y << " " << angles.z;
}

TEST_F(PlayerFixture, OpenAndCloseTheNavigationAndTheVideoControls) {
    touch(scene_folder() + "7_720.mp4");
    add_scene(7, "VIDEO", "7_720.mp4");
    record().videoControls = 1;
    record()._navigation->_itemsList = std::make_shared<items>();
    record()._navigation->_itemsList->items_List = {std::make_shared<item>()};
    Offline_Player_Manager& opm = load();
    // The panel is hidden by hand first, so that finding it active later proves Open_Navigation
    // showed it.
    opm.nav_list_rect_transform->object().set_active(false);
    world_.run_for(0.6f, kFrame);

    // Opening the navigation opens the video controls along with it, so both buttons disappear.
    // Rotation comes back only after both have been closed, as the two closing steps below show.
    opm.Open_Navigation();
    EXPECT_TRUE(active(opm.nav_list_rect_transform));
    EXPECT_TRUE(opm.video_ctr_open);
    EXPECT_FALSE(active(opm.player_button));
    EXPECT_FALSE(active(opm.navigation_button));
    EXPECT_EQ(rotate, false);

    opm.Close_Navigation();
    EXPECT_FALSE(active(opm.nav_list_rect_transform));
    EXPECT_TRUE(active(opm.navigation_button));
    EXPECT_EQ(rotate, false);  // the video controls are still open

    opm.Close_Video_Controls();
    EXPECT_FALSE(opm.video_ctr_open);
    EXPECT_TRUE(active(opm.player_button));
    EXPECT_EQ(rotate, true);
    EXPECT_TRUE(active(opm.video_controls));  // the player's own panel stays shown
}

TEST_F(PlayerFixture, TheSessionsEarlyOpenNavigationWaitsForTheSetUp) {
    add_scene(11, "IMAGE", "a.jpg");
    record()._navigation->_itemsList = std::make_shared<items>();
    record()._navigation->_itemsList->items_List = {std::make_shared<item>()};
    session_->nav_always_opened = true;
    record()._navigation->always_open = 1;
    Offline_Player_Manager& opm = load();
    opm.nav_list_rect_transform->object().set_active(false);
    // At 0.45 s the set-up has not run and the panel must still be hidden; by 0.65 s it has, and
    // the navigation opens without any call from the viewer.
    world_.run_for(0.45f, kFrame);
    EXPECT_FALSE(active(opm.nav_list_rect_transform));
    world_.run_for(0.2f, kFrame);
    EXPECT_TRUE(opm.media_set_up());
    EXPECT_TRUE(active(opm.nav_list_rect_transform));
    EXPECT_FALSE(active(opm.navigation_button));
}

TEST_F(PlayerFixture, GazeArmsOnlyWhenOnAndNothingIsPending) {
    add_scene(11, "IMAGE", "a.jpg");
    Offline_Player_Manager& opm = load();
    ReticleAndFillbar& reticle = *ReticleAndFillbar::ins;
    // Hovering a control stores the action that the gaze will trigger. The first one stays until
    // Off_Hovering clears it, so crossing a second control cannot swap the action midway, and with
    // gaze controls off nothing is stored.
    opm.On_Hovering_Play();
    EXPECT_TRUE(reticle.callback_delegate == Callback_Delegate(opm, &Offline_Player_Manager::Play_Video));
    opm.On_Hovering_Pause();  // something is pending: unchanged
    EXPECT_TRUE(reticle.callback_delegate == Callback_Delegate(opm, &Offline_Player_Manager::Play_Video));
    opm.Off_Hovering();
    EXPECT_TRUE(reticle.callback_delegate.empty());
    gaze_controls = false;
    opm.On_Hover_Open_Nav();
    EXPECT_TRUE(reticle.callback_delegate.empty());
    gaze_controls = true;
    opm.On_Hover_Open_Nav();
    EXPECT_TRUE(reticle.callback_delegate == Callback_Delegate(opm, &Offline_Player_Manager::Open_Navigation));
}

TEST(PlayerSeams, AnUnsetSeamAnswersNeutrallyAndLogsOnce) {
    player::PlayerSeams seams;
    base::LogCapture log;
    seams.pause_dynamic_hotspots();
    seams.pause_dynamic_hotspots();
    // Even without a seam there is an answer the player can work with: gaze counts as on, and the
    // camera is null.
    EXPECT_TRUE(seams.gaze_controls());
    EXPECT_EQ(seams.head_camera(), nullptr);
    int lines = 0;
    // The comparison yields a bool that adds 0 or 1, so this counts the matching log lines. Two
    // calls must leave one.
    for (const auto& text : log.texts()) lines += text.find("Pause_Dynamic_Hotspots") != std::string::npos;
    EXPECT_EQ(lines, 1);
}

}  // namespace
