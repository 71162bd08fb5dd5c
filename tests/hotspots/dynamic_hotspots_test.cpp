// Keyframed and timed hotspots on a stepped clock: motion along the
// keyframes, the time window, pause, resume, reset and seeking.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/text.h"
#include "hotspot_fixture.h"
#include "hotspots/DynamicHotspotControls.h"
#include "hotspots/KeyFrames.h"

namespace {

using hotspot_test::HotspotScene;

// Builds hotspots from story records, hands them to a DynamicHotspotsController and checks where
// they stand and whether they show as video time goes by. Time reaches them by two paths:
// Update_Time_State reports the video's time and opens or ends their windows, while run_frame
// carries them along their keyframes. Hotspots and keyframes must be in the story before build(),
// and the controller must hold the built hotspots before a time report can affect them. The
// fixture's video_length, video_playing, media_paused and viewer_paused set the player state a
// test needs.
constexpr float kFrame = 1.0f / 60.0f;

// Fills a keyframe the way the story holds it: all values are text and the time is in
// milliseconds. The coordinates are story coordinates, and KeyFrames::from negates x, so a
// keyframe at x = 3 is expected at -3 in the scene.
std::shared_ptr<hotspots_keyframe> keyframe(const std::string& id, const std::string& ms, float x, float y, float z) {
    auto k = std::make_shared<hotspots_keyframe>();
    k->hotspot_id = id;
    k->keyframe_id = id + "@" + ms;
    k->time = ms;
    k->x = base::format_float(x);
    k->y = base::format_float(y);
    k->z = base::format_float(z);
    k->visible = "1";
    return k;
}

bool finite(engine::Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

class DynamicScene : public HotspotScene {
protected:
    void SetUp() override {
        HotspotScene::SetUp();
        controller = &world.create_object("DynamicHotspotsController").add_component<DynamicHotspotsController>();
        // Longer than the default fade-out of 20 s, so that a window's end takes effect; a video
        // of only 20 s would keep the hotspot.
        video_length = 60.0f;
        video_playing = true;
    }
    // Adds a story record; nothing exists in the scene until build(). The returned record can
    // still be changed before that, as the auto_open test does. Fade times are in seconds, unlike
    // keyframe times, and a fade-out of "0" means no end.
    std::shared_ptr<Hotspot> place(const std::string& id, float x, float y, float z, const std::string& fade_in = "0",
                                   const std::string& fade_out = "20") {
        auto h = add("1", "hs" + id, id);
        h->x = base::format_float(x);
        h->y = base::format_float(y);
        h->z = base::format_float(z);
        h->fade_in_start = fade_in;
        h->fade_out_start = fade_out;
        return h;
    }
    // Adopts by hand, so a test can report times straight away without first running a frame for
    // the controller's start.
    void build_and_adopt() {
        build();
        controller->Adopt(creator->registries);
    }
    DynamicHotspotControls& controls(Generic_Hotspot& hs) {
        auto* c = hs.object().get_component<DynamicHotspotControls>();
        EXPECT_NE(c, nullptr);
        return *c;
    }
    // Runs the video from `from` to `to` seconds: frames of 1/60 s and a time
    // report every 0.5 s, as the player driver does. `check` sees each frame.
    template <typename Check>
    void play(float from, float to, Check check) {
        // Moves on in fixed steps of 0.5 rather than from the t of the last report, so lateness
        // does not add up. The 1e-4 margins absorb the rounding of repeated additions: without
        // them a t just under 0.5 would put the report off by a frame, and a t just over the end
        // would drop the last one.
        float next_report = from;
        for (float t = from; t <= to + 1e-4f; t += kFrame) {
            if (t >= next_report - 1e-4f) {
                // Reported before the frame runs, so that frame already moves under the new state.
                controller->Update_Time_State(t);
                next_report += 0.5f;
            }
            world.run_frame(kFrame);
            // t is the time at the frame's start; once it has run, the video stands one frame
            // later.
            check(t + kFrame);
        }
    }
    void play(float from, float to) {
        play(from, to, [](float) {});
    }
    DynamicHotspotsController* controller = nullptr;
};

TEST(KeyFramesTest, ParsesTimeAndMapsPosition) {
    auto k = keyframe("4", "1500", 1, 2, 3);
    // The factor scales all three axes and x also changes sign: (1, 2, 3) times 100 becomes (-100,
    // 200, 300), and 1500 ms becomes 1.5 s.
    auto key = KeyFrames::from(*k, 100.0f);
    ASSERT_TRUE(key.ok());
    EXPECT_FLOAT_EQ(key.value().time, 1.5f);
    EXPECT_FLOAT_EQ(key.value().position.x, -100.0f);
    EXPECT_FLOAT_EQ(key.value().position.y, 200.0f);
    EXPECT_FLOAT_EQ(key.value().position.z, 300.0f);
    EXPECT_EQ(key.value().visible, "1");
}

TEST(KeyFramesTest, RefusesTextsThatAreNotNumbers) {
    struct Case {
        const char* field;
        const char* text;
    };
    // Several of these would pass a lenient parser: "nan", "inf" and "0x10" are valid to strtof,
    // and "1,5" would be read as 1 if the rest were ignored. "1e40" is a proper number but beyond
    // the range of a float.
    for (const Case& c : {Case{"time", "abc"}, Case{"time", "nan"}, Case{"time", "inf"}, Case{"x", "1,5"},
                          Case{"y", ""}, Case{"z", "1e40"}, Case{"time", "0x10"}}) {
        auto k = keyframe("4", "1000", 1, 2, 3);
        std::string f = c.field;
        story_text& target = f == "time" ? k->time : f == "x" ? k->x : f == "y" ? k->y : k->z;
        target = c.text;
        EXPECT_FALSE(KeyFrames::from(*k, 1.0f).ok()) << c.field << "=" << c.text;
    }
    auto missing = keyframe("4", "1000", 1, 2, 3);
    // An absent text is refused just like an unreadable one.
    missing->time = std::nullopt;
    EXPECT_FALSE(KeyFrames::from(*missing, 1.0f).ok());
    // A finite number times the factor that overflows is refused too.
    EXPECT_FALSE(KeyFrames::from(*keyframe("4", "1", 3e38f, 0, 0), 10.0f).ok());
}

TEST_F(DynamicScene, AKeyframeThatIsNotANumberFailsItsHotspot) {
    place("12", 0, 0, 10);
    place("13", 0, 0, 10);
    auto bad = keyframe("12", "1000", 1, 0, 10);
    bad->time = "abc";
    // The bad keyframe costs hotspot 12 its place but does not stop the build: 13, with a good
    // one, is still made.
    session->current_story->_hotspotKeyframes->keyframes_list = {bad, keyframe("13", "1000", 1, 0, 10)};
    build_and_adopt();
    ASSERT_EQ(built().size(), 1u);
    EXPECT_EQ(built()[0]->hotspot_id, 13);
}

TEST_F(DynamicScene, MovesAlongItsKeyframesAndSeeks) {
    place("12", 0, 0, 10);
    // The keyframes as scene positions, x negated. The hotspot starts at (0, 0, 10), should reach
    // A at 1 s and B at 3 s, and so passes (-2, 0.5, 10) at 2 s.
    const engine::Vec3 A{-1, 0, 10}, B{-3, 1, 10};
    session->current_story->_hotspotKeyframes->keyframes_list = {keyframe("12", "1000", 1, 0, 10),
                                                                 keyframe("12", "3000", 3, 1, 10)};
    build_and_adopt();
    Generic_Hotspot& hs = only();
    DynamicHotspotControls& c = controls(hs);
    const engine::Vec3 start = hs.transform().position();
    ASSERT_EQ(c.nodes.size(), 2u);
    EXPECT_FLOAT_EQ(c.speed, 1.0f);  // 1 unit in 1 s

    engine::Vec3 at_one{}, at_two{}, at_three{};
    play(0.0f, 3.3f, [&](float t) {
        ASSERT_TRUE(finite(hs.transform().position()));
        // Half a frame either side picks the one frame that ends nearest the wanted time. The last
        // sample is taken at 3.1 s, not 3.0, to leave a few frames for the arrival at B.
        if (std::abs(t - 1.0f) < kFrame / 2) at_one = hs.transform().position();
        if (std::abs(t - 2.0f) < kFrame / 2) at_two = hs.transform().position();
        if (std::abs(t - 3.1f) < kFrame / 2) at_three = hs.transform().position();
    });
    EXPECT_LT(DynamicHotspotControls::Distance(at_one, A), 0.1f);
    EXPECT_LT(DynamicHotspotControls::Distance(at_two, (A + B) * 0.5f), 0.1f);
    EXPECT_LT(DynamicHotspotControls::Distance(at_three, B), 0.06f);
    // The index stays on the last node after arrival instead of running past the list.
    EXPECT_EQ(c.current_keyframe_index, 1);

    // Within a leg a seek places the hotspot exactly, without waiting for a frame: 2.0 s is half
    // of the leg from 1 s to 3 s. The index names the node it is heading for.
    c.Jump_To_Time(2.0);
    EXPECT_LT(DynamicHotspotControls::Distance(hs.transform().position(), (A + B) * 0.5f), 1e-4f);
    EXPECT_EQ(c.current_keyframe_index, 1);
    EXPECT_FALSE(c.initialized);

    const engine::Vec3 before = hs.transform().position();
    // 10 s is past the last keyframe, and such a seek leaves the hotspot where it stood, here
    // halfway between A and B.
    controller->Jump_To_Time(10.0);
    EXPECT_LT(DynamicHotspotControls::Distance(hs.transform().position(), before), 1e-5f);

    // Marked open by hand, so that the next seek has something to close.
    hs.hotspot_open = true;
    hs.hotspot_status = Hotspot_Status::OPEN;
    // 0.5 s is before the first keyframe. The seek does not place the hotspot partway to A but
    // resets it: back to its start, closed, not faded in and heading for node 0.
    controller->Jump_To_Time(0.5);
    EXPECT_LT(DynamicHotspotControls::Distance(hs.transform().position(), start), 1e-5f);
    EXPECT_EQ(hs.hotspot_status, Hotspot_Status::CLOSED);
    EXPECT_FALSE(hs.hotspot_open);
    EXPECT_FALSE(c.initialized);
    EXPECT_FALSE(hs.faded_in);
    EXPECT_EQ(c.current_keyframe_index, 0);
}

TEST_F(DynamicScene, LegsOfNoOrNegativeDurationArriveAtOnce) {
    // Hotspot 12: a zero-length last leg; "012" is another hotspot's id.
    place("12", 0, 0, 10);
    place("14", 0, 0, 10);
    // Hotspot 14 begins with a keyframe at its own start place and fade-in time, a leg with
    // neither length nor duration, and ends with a leg from 2 s back to 1 s, a duration of -1 s.
    session->current_story->_hotspotKeyframes->keyframes_list = {
        keyframe("12", "1000", 1, 0, 10), keyframe("12", "3000", 3, 0, 10), keyframe("12", "3000", 3, 4, 10),
        keyframe("012", "500", 9, 9, 9),  keyframe("14", "0", 0, 0, 10),    keyframe("14", "2000", 2, 0, 10),
        keyframe("14", "1000", 2, 5, 10)};
    build_and_adopt();
    auto all = built();
    ASSERT_EQ(all.size(), 2u);
    DynamicHotspotControls& twelve = controls(*all[0]);
    DynamicHotspotControls& fourteen = controls(*all[1]);
    // Three, not four: ids are matched as text, so "012" does not count as "12".
    EXPECT_EQ(twelve.nodes.size(), 3u);
    EXPECT_TRUE(std::isinf(fourteen.speed));  // its first keyframe is at the fade-in time
    play(0.0f, 3.5f, [&](float) {
        // Checked at every frame because a speed worked out over zero time can be infinite, and
        // infinity times zero is not a number; one such step would spoil every later position.
        ASSERT_TRUE(finite(all[0]->transform().position()));
        ASSERT_TRUE(finite(all[1]->transform().position()));
    });
    // Both stand on their last keyframe, so the legs without usable duration were completed and
    // not skipped.
    EXPECT_LT(DynamicHotspotControls::Distance(all[0]->transform().position(), {-3, 4, 10}), 1e-4f);
    EXPECT_LT(DynamicHotspotControls::Distance(all[1]->transform().position(), {-2, 5, 10}), 1e-4f);
    // Seeking into the decreasing leg lands at its end, never past or away.
    fourteen.Jump_To_Time(1.5);
    EXPECT_TRUE(finite(all[1]->transform().position()));
}

TEST_F(DynamicScene, TimeWindowTurnsOnAndOff) {
    place("1", 0, 0, 10, "5", "20");
    place("2", 0, 0, 10, "5", "0");  // no fade-out: no end
    build_and_adopt();
    auto all = built();
    ASSERT_EQ(all.size(), 2u);
    // Visibility is read from the first child, the part that the time window switches on and off.
    EXPECT_FALSE(all[0]->first_child()->active_self());
    controller->Update_Time_State(4.5f);
    EXPECT_FALSE(all[0]->first_child()->active_self());
    EXPECT_FALSE(controls(*all[0]).initialized);
    // The start is inclusive: a report of exactly 5 s turns the hotspot on.
    controller->Update_Time_State(5.0f);
    EXPECT_TRUE(all[0]->first_child()->active_self());
    EXPECT_TRUE(controls(*all[0]).on);
    EXPECT_TRUE(all[1]->first_child()->active_self());
    // The end is inclusive as well, and it also disables the controls. The hotspot without a
    // fade-out stays on, even at a time far beyond the video's length.
    controller->Update_Time_State(20.0f);
    EXPECT_FALSE(all[0]->first_child()->active_self());
    EXPECT_FALSE(controls(*all[0]).enabled());
    EXPECT_TRUE(all[1]->first_child()->active_self());
    controller->Update_Time_State(500.0f);
    EXPECT_TRUE(all[1]->first_child()->active_self());
}

TEST_F(DynamicScene, AVideoNoLongerThanTheFadeOutKeepsTheHotspot) {
    video_length = 20.0f;
    place("1", 0, 0, 10, "5", "20");
    build_and_adopt();
    controller->Update_Time_State(5.0f);
    // The same report hides the hotspot when the video lasts 60 s; here the fade-out falls on the
    // video's end and is not applied.
    controller->Update_Time_State(20.0f);
    EXPECT_TRUE(only().first_child()->active_self());
}

TEST_F(DynamicScene, PausedMediaHoldsTheTurnOnAndTheMotion) {
    place("12", 0, 0, 10, "1", "20");
    session->current_story->_hotspotKeyframes->keyframes_list = {keyframe("12", "3000", 2, 0, 10)};
    build_and_adopt();
    Generic_Hotspot& hs = only();
    media_paused = true;
    // 1.5 s is inside the window that opens at 1 s, so only the pause can be holding the hotspot
    // back.
    controller->Update_Time_State(1.5f);
    EXPECT_FALSE(controls(hs).initialized);
    EXPECT_FALSE(hs.first_child()->active_self());
    media_paused = false;
    // The missed turn-on is made up by the next report after the pause, though the fade-in time
    // has already gone by.
    controller->Update_Time_State(2.0f);
    EXPECT_TRUE(controls(hs).on);
    world.run_frames(6, kFrame);
    const engine::Vec3 moving = hs.transform().position();
    EXPECT_GT(DynamicHotspotControls::Distance(moving, {0, 0, 10}), 0.0f);
    // Each cause of a hold is tried by itself and undone before the next, with half a second of
    // frames in which any motion would show.
    viewer_paused = true;
    world.run_frames(30, kFrame);
    EXPECT_LT(DynamicHotspotControls::Distance(hs.transform().position(), moving), 1e-6f);
    viewer_paused = false;
    // A video that does not play (held at its start for a hotspot) holds it too.
    video_playing = false;
    world.run_frames(30, kFrame);
    EXPECT_LT(DynamicHotspotControls::Distance(hs.transform().position(), moving), 1e-6f);
    video_playing = true;
    controller->Pause_Dynamic_Hotspots();
    world.run_frames(30, kFrame);
    EXPECT_LT(DynamicHotspotControls::Distance(hs.transform().position(), moving), 1e-6f);
    // The controller's own pause also clears on, besides stopping the motion.
    EXPECT_FALSE(controls(hs).on);
}

TEST_F(DynamicScene, ReplayResetsEveryHotspotAndClosesOnlyOpenOnes) {
    place("12", 0, 0, 10, "0", "20");
    place("13", 0, 0, 10, "2", "20");
    session->current_story->_hotspotKeyframes->keyframes_list = {keyframe("12", "1000", 1, 0, 10),
                                                                 keyframe("13", "3000", 3, 0, 10)};
    build_and_adopt();
    std::vector<std::string> closed;
    // Records who is asked to close; hotspot 13 is not open and must not appear.
    controller->close_open_popup = [&](Generic_Hotspot& hs) { closed.push_back(hs.title); };
    // Ends at 2.6 s so that both have left their start: 13 fades in at 2 s and covers its 3 units
    // in one second, so it is under way.
    play(0.0f, 2.6f);
    auto all = built();
    all[0]->hotspot_open = true;
    all[0]->hotspot_status = Hotspot_Status::OPEN;
    controller->Reset_Dynamic_Hotspots();
    EXPECT_EQ(closed, std::vector<std::string>{"hs12"});
    for (Generic_Hotspot* hs : all) {
        EXPECT_LT(DynamicHotspotControls::Distance(hs->transform().position(), hs->starting_position), 1e-5f);
        EXPECT_EQ(hs->hotspot_status, Hotspot_Status::CLOSED);
        EXPECT_FALSE(controls(*hs).initialized);
        EXPECT_FALSE(controls(*hs).on);
        EXPECT_EQ(controls(*hs).current_keyframe_index, 0);
    }
    // With a fade-in of 0 the hotspot belongs on screen from the start, so a reset leaves it
    // showing.
    EXPECT_TRUE(all[0]->first_child()->active_self());
    EXPECT_FALSE(all[1]->first_child()->active_self());  // fades in later
}

// The player's controller starts with the scene, while the creator builds
// the hotspots only when their container shows: those built later are
// handed to it, and follow the video without anyone adopting them by hand.
TEST_F(DynamicScene, HotspotsBuiltAfterTheControllerStartedFollowTheVideo) {
    world.run_frame(kFrame);  // the controller's start, with nothing built yet
    place("1", 0, 0, 10, "5", "20");
    place("2", 0, 0, 10, "0", "20");
    session->current_story->_hotspotKeyframes->keyframes_list = {keyframe("2", "1000", 4, 0, 10)};
    build();
    auto all = built();
    ASSERT_EQ(all.size(), 2u);
    // Both have arrived although nothing here calls Adopt.
    ASSERT_EQ(controller->all_dynamic_hotspots.size(), 2u);
    EXPECT_FALSE(all[0]->first_child()->active_self());
    // Hotspot 1 appears only with the report at 5.0 s, the last one of this run.
    play(0.0f, 5.0f);
    EXPECT_TRUE(all[0]->first_child()->active_self()) << "the fade-in hotspot shows at its time";
    EXPECT_LT(DynamicHotspotControls::Distance(all[1]->transform().position(), {-4.0f, 0.0f, 10.0f}), 0.06f)
        << "the keyframed hotspot reached its keyframe";
}

// A replay resets an open text hotspot: its pop-up is gone from the screen
// and its icon is back, at once, with no hook set by the scene.
TEST_F(DynamicScene, AReplayTakesAnOpenPopUpOffTheScreen) {
    auto h = add("22", "note", "7");
    h->title_size = "1";
    h->x = "0";
    h->y = "0";
    h->z = "10";
    h->popup_text = "some words";
    h->fade_out_start = "20";
    session->current_story->_hotspotKeyframes->keyframes_list = {keyframe("7", "1000", 2, 0, 10)};
    build_and_adopt();
    Generic_Hotspot& hs = only();
    play(0.0f, 1.0f);
    // Opened through the interaction and not by setting flags, so that there is a real panel for
    // the reset to take away.
    hs.hotspot_func_and_interaction->Open_Popup();
    world.run_frames(60, kFrame);
    ASSERT_TRUE(hs.hotspot_open);
    ASSERT_TRUE(hs.info_22_panel_bg->object().active_in_hierarchy());
    controller->Reset_Dynamic_Hotspots();
    EXPECT_FALSE(hs.hotspot_open);
    EXPECT_EQ(hs.hotspot_status, Hotspot_Status::CLOSED);
    // No frame has run since the reset, so the panel must be closed within that call.
    EXPECT_FALSE(hs.info_22_panel_bg->object().active_in_hierarchy()) << "the pop-up is closed";
    EXPECT_TRUE(hs.hotspot_icon->object().active_in_hierarchy()) << "the icon is back";
    // Another second of frames shows that nothing left over from the opening brings the pop-up
    // back.
    world.run_frames(60, kFrame);
    EXPECT_FALSE(hs.info_22_panel_bg->object().active_in_hierarchy());
    EXPECT_FALSE(hs.hotspot_open);
}

TEST_F(DynamicScene, ResumeReopensOnlyWhatTheViewerHasNotClosed) {
    auto h = place("1", 0, 0, 10, "0", "0");
    h->auto_open = "1";
    auto late = place("2", 0, 0, 10, "3", "0");
    late->auto_open = "1";
    session->current_story->_hotspotKeyframes->keyframes_list = {keyframe("1", "1000", 0, 0, 10)};
    build_and_adopt();
    auto all = built();
    ASSERT_EQ(all.size(), 2u);
    Generic_Hotspot& hs = *all[0];
    controller->Update_Time_State(0.0f);
    EXPECT_TRUE(hs.hotspot_open);  // opened by its fade-in

    controller->Reset_Dynamic_Hotspots();
    EXPECT_FALSE(hs.hotspot_open);
    // The hotspot was open before the reset, but the reset closed it and not the viewer, so a
    // resume may open it again.
    controller->Resume_Dynamic_Hotspots();
    EXPECT_TRUE(hs.hotspot_open);  // after a reset it opens by itself again
    EXPECT_EQ(hs.hotspot_status, Hotspot_Status::OPEN);

    // The viewer closes it, which resumes the video: it stays closed.
    hs.hotspot_open = false;
    hs.hotspot_status = Hotspot_Status::CLOSED;
    // The flags were changed without any notice, so the controller has to find the close for
    // itself during these calls.
    controller->Pause_Dynamic_Hotspots();
    controller->Resume_Dynamic_Hotspots();
    EXPECT_FALSE(hs.hotspot_open);
    // A time report inside the window does not reopen it either.
    controller->Update_Time_State(0.5f);
    controller->Resume_Dynamic_Hotspots();
    EXPECT_FALSE(hs.hotspot_open);

    // A seek forgets the close.
    controller->Jump_To_Time(0.0);
    controller->Resume_Dynamic_Hotspots();
    EXPECT_TRUE(hs.hotspot_open);
    // Closed with the interaction's notice and no look in between.
    controls(hs).Note_Closed_By_Viewer();
    hs.hotspot_open = false;
    hs.hotspot_status = Hotspot_Status::CLOSED;
    controller->Resume_Dynamic_Hotspots();
    EXPECT_FALSE(hs.hotspot_open);

    // A hotspot with a fade-in time is opened by its fade-in, not by a resume.
    EXPECT_FALSE(all[1]->hotspot_open);
    controller->Resume_Dynamic_Hotspots();
    EXPECT_FALSE(all[1]->hotspot_open);
    // The fade-in opens the hotspot as its window starts. Once the viewer has closed it, neither a
    // resume nor a later report opens it again.
    controller->Update_Time_State(3.0f);
    EXPECT_TRUE(all[1]->hotspot_open);
    EXPECT_TRUE(all[1]->faded_in);
    all[1]->hotspot_open = false;
    all[1]->hotspot_status = Hotspot_Status::CLOSED;
    controller->Resume_Dynamic_Hotspots();
    controller->Update_Time_State(3.5f);
    EXPECT_FALSE(all[1]->hotspot_open);
}

TEST_F(DynamicScene, DestroyedHotspotsAreSkipped) {
    place("1", 0, 0, 10, "2", "20");
    place("2", 0, 0, 10, "2", "20");
    build_and_adopt();
    auto all = built();
    ASSERT_EQ(controller->all_dynamic_hotspots.size(), 2u);
    all[0]->object().destroy();
    // Runs a frame so that the destruction has taken effect while the controller was last seen
    // holding two entries; its calls are then made in turn and must pass over the dead one.
    world.run_frame(kFrame);
    controller->Update_Time_State(3.0f);
    controller->Pause_Dynamic_Hotspots();
    controller->Resume_Dynamic_Hotspots();
    controller->Jump_To_Time(1.0);
    controller->Reset_Dynamic_Hotspots();
    controller->Update_Time_State(3.0f);
    // The survivor, with its fade-in at 2 s, is turned on by the report at 3 s, so a dead entry
    // ahead of it does not stop the pass through the list.
    EXPECT_TRUE(controls(*all[1]).on);
}

}  // namespace
