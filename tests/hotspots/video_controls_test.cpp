// VideoControls on the scripted video player and a stepped world clock: the
// state machine with its delayed starts, the once-a-second labels, the end,
// the hidden-controls play button, seeking, the start second, the address
// check, the source classification and the render-texture pool.
#include "hotspots/VideoControls.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/input/ReticleAndFillbar.h"
#include "core/input/reticle_prefab.h"
#include "hotspot_fixture.h"
#include "platform/video/fake_video_player.h"

namespace {

using hotspot_test::HotspotScene;

// Stands in for the hosted player by writing each start and stop into the fixture's own fields.
// The controls own the player, so a test could not read the calls from it directly. Both pointers
// must be set before the player is handed over.
struct FakeHosted : hotspots::HostedVideoPlayer {
    std::vector<std::pair<std::string, int>>* plays = nullptr;
    int* stops = nullptr;
    void Play(const std::string& address, int from_second) override { plays->push_back({address, from_second}); }
    void Stop() override { ++*stops; }
    void set_controller_canvas(engine::Object* /*canvas*/) override {}
};

// The address names media id 42, which the fixture lists, and the width and height are the ones
// the layout test expects on the picture.
constexpr const char* kLocalSnippet = R"(<iframe width="560" height="315" src="media/video/42?show_controls=1">)";

// Gives the creator makers for scripted players, so that a built video hotspot plays nothing real
// and the tests decide when its video moves on.
class VideoScene : public HotspotScene {
protected:
    void SetUp() override {
        HotspotScene::SetUp();
        // The makers replace the services after the base set-up has made the creator and before
        // any test builds a hotspot, which is when they are needed.
        creator->services.video.make_video_player = [this](engine::Vec3) -> std::unique_ptr<platform::VideoPlayer> {
            auto p = std::make_unique<platform::FakeVideoPlayer>();
            // The 30 s length is behind the other numbers here: the label 0:30, the slider's
            // maximum and a seek to three quarters landing on 22.5.
            p->set_stream_length(30.0);
            // Keeps a plain pointer for the test, while ownership goes to the caller with the
            // return.
            players.push_back(p.get());
            return p;
        };
        creator->services.video.make_hosted_player = [this]() -> std::unique_ptr<hotspots::HostedVideoPlayer> {
            auto h = std::make_unique<FakeHosted>();
            h->plays = &hosted_plays;
            h->stops = &hosted_stops;
            return h;
        };
        add_media(42, "https://cdn.example/stories/clip.mp4");
    }

    // Builds one video hotspot and returns its controls. The lookup expects a single hotspot in
    // the scene, so a test that calls this again must first clear the records, destroy the built
    // hotspots and run a frame.
    VideoControls& make(const std::string& popup = kLocalSnippet, const std::string& data = "") {
        auto r = add("98", "Clip");
        r->popup_text = popup;
        r->additional_data = data;
        build();
        auto* c = only().object().get_component<VideoControls>();
        EXPECT_NE(c, nullptr);
        return *c;
    }
    // The newest player, belonging to the hotspot built last. There is none before a build, nor
    // after one with an empty snippet.
    platform::FakeVideoPlayer& player() { return *players.back(); }
    // Runs frames of a tenth of a second. Adding a half rounds to the nearest frame, so 1.1 gives
    // 11 even if the product falls slightly below it.
    void run(float seconds) { world.run_frames(static_cast<int>(seconds * 10.0f + 0.5f), 0.1f); }

    std::vector<platform::FakeVideoPlayer*> players;
    std::vector<std::pair<std::string, int>> hosted_plays;
    int hosted_stops = 0;
};

TEST_F(VideoScene, LocalPlaysAfterItsDelayAndTakesOverTheLength) {
    VideoControls& c = make();
    EXPECT_EQ(c.video_type, Video_Type::LOCAL);
    // The file name is what follows the last slash of the listed address; the folder "stories" is
    // dropped.
    EXPECT_EQ(c.local_video_path, folder.path() + "/media/Media/clip.mp4");
    c.Play_Video();
    EXPECT_TRUE(c.playing);
    EXPECT_FALSE(c.local_video_prepared);
    // Preparing begins with the call itself, while playing waits: not yet at 0.3 s, but by 0.6 s.
    EXPECT_EQ(player().count("prepare"), 1);
    EXPECT_EQ(player().address(), c.local_video_path);
    run(0.3f);
    EXPECT_EQ(player().count("play"), 0);
    run(0.3f);
    EXPECT_GE(player().count("play"), 1);
    EXPECT_TRUE(player().is_playing());
    run(1.1f);
    EXPECT_TRUE(c.local_video_prepared);
    EXPECT_EQ(c.total_time_label->text, "0:30");
    EXPECT_FLOAT_EQ(c.timeline_slider->max_value(), 30.0f);
    // Moves only the player's position; the world's frames do not, which is why the label reads
    // exactly 0:05 after a further second. That second lets the once-a-second update come round.
    player().advance(5.0);
    run(1.0f);
    EXPECT_EQ(c.time_elapsed_label->text, "0:05");
    EXPECT_FLOAT_EQ(c.timeline_slider->value(), 5.0f);
    EXPECT_FALSE(c.black_cover->active_self());
}

// The prepare count tells a resume from a fresh start: it stays at 1 after a pause, then rises to
// 2 after the stop and to 3 after the close.
TEST_F(VideoScene, PauseKeepsThePositionAndStopOrCloseStartOver) {
    VideoControls& c = make();
    c.Play_Video();
    run(1.2f);
    player().advance(12.5);
    c.Pause_Video();
    EXPECT_FLOAT_EQ(c.paused_time, 12.5f);
    EXPECT_FALSE(c.playing);
    EXPECT_TRUE(c.play_btn->active_self());
    c.Play_Video();
    EXPECT_EQ(player().count("prepare"), 1) << "a resume prepares nothing";
    // A resume plays at once, with no frame in between, unlike a first start.
    EXPECT_TRUE(player().is_playing());
    EXPECT_DOUBLE_EQ(player().time(), 12.5);

    c.Stop_Video();
    EXPECT_FLOAT_EQ(c.paused_time, 0.0f);
    EXPECT_TRUE(c.black_cover->active_self());
    EXPECT_FALSE(c.video_raw_image->object().active_self());
    c.Play_Video();
    EXPECT_EQ(player().count("prepare"), 2);
    // After a stop the delay applies again, so the player is looked at only after 1.2 s.
    run(1.2f);
    EXPECT_TRUE(player().is_playing());

    c.Close_Video_Hotspot();
    EXPECT_FALSE(player().is_playing());
    EXPECT_FALSE(c.video_canvas->object().active_self());
    c.Play_Video();
    EXPECT_EQ(player().count("prepare"), 3);
    EXPECT_TRUE(c.video_canvas->object().active_self());
}

// A pause, stop or close inside the start delay cancels the start, and a
// pause during preparation is not overridden by the prepared step.
TEST_F(VideoScene, NothingPlaysAfterAPauseStopOrCloseWithinTheDelay) {
    for (int which = 0; which < 3; ++which) {
        SCOPED_TRACE(which);
        scene().hotspots.clear();
        creator->Destroy_Hotspots();
        world.run_frame(0.1f);
        // Each pass gets a new hotspot and with it a new player, so the play count starts from
        // zero.
        VideoControls& c = make();
        c.Play_Video();
        // Still inside the start delay, which the local start test finds to lie between 0.3 and
        // 0.6 s.
        run(0.2f);
        if (which == 0) c.Pause_Video();
        if (which == 1) c.Stop_Video();
        if (which == 2) c.Close_Video_Hotspot();
        // Long enough for both the delayed start and the prepared step to have come, had either
        // survived.
        run(3.0f);
        EXPECT_EQ(player().count("play"), 0);
        EXPECT_FALSE(player().is_playing());
    }
}

TEST_F(VideoScene, HostedStartIsCancelledByCloseAndPlaysFromItsSecond) {
    const std::string snippet = R"(<iframe src="https://www.youtube.com/embed/abc">)";
    // The address played is the one in the additional data, not the one in the snippet, and its
    // t=42 gives the start second.
    VideoControls& c = make(snippet, R"({"youtube_url":"https://www.youtube.com/watch?v=abc&t=42&si=x"})");
    EXPECT_EQ(c.video_type, Video_Type::YOUTUBE);
    c.Play_Video();
    // The hosted start is still pending at 0.5 s and has happened by 1.1 s, so this close falls
    // inside its delay.
    run(0.5f);
    c.Close_Video_Hotspot();
    run(2.0f);
    EXPECT_TRUE(hosted_plays.empty());
    c.Play_Video();
    run(1.1f);
    // Exactly one start: the cancelled one does not come back along with the new one.
    ASSERT_EQ(hosted_plays.size(), 1u);
    EXPECT_EQ(hosted_plays[0].first, "https://www.youtube.com/watch?v=abc&t=42&si=x");
    EXPECT_EQ(hosted_plays[0].second, 42);
    c.Stop_Video();
    // At least one, since the earlier close may have stopped the player too.
    EXPECT_GE(hosted_stops, 1);
}

// The snippet makes the hotspot a hosted one, but the address to play has a file scheme. The word
// youtube in it is not enough to have it played.
TEST_F(VideoScene, AHostedAddressOfAnotherKindIsNotPlayed) {
    VideoControls& c = make(R"(<iframe src="https://www.youtube.com/embed/abc">)",
                            R"({"youtube_url":"file:///etc/passwd?youtube"})");
    c.Play_Video();
    run(1.5f);
    EXPECT_TRUE(hosted_plays.empty());
}

TEST_F(VideoScene, TheEndStopsTheVideo) {
    VideoControls& c = make();
    c.Play_Video();
    run(1.2f);
    // One second past the 30 s length; the run after it covers a full once-a-second check.
    player().advance(31.0);
    run(1.1f);
    EXPECT_FALSE(c.playing);
    EXPECT_FLOAT_EQ(c.paused_time, 0.0f);
    EXPECT_TRUE(c.black_cover->active_self());
    EXPECT_GE(player().count("stop"), 1);
}

TEST_F(VideoScene, HiddenControlsShowTheBigPlayButtonWhileNotPlaying) {
    VideoControls& c = make(kLocalSnippet, R"({"show_controls":"false"})");
    EXPECT_FALSE(c.show_controls);
    EXPECT_FALSE(c.video_controls->active_self());
    // The button follows the playing state frame by frame, so a frame must run before it is looked
    // at, here and after the start. A pause shows it directly.
    world.run_frame(0.1f);
    EXPECT_TRUE(c.main_play_btn->active_self());
    EXPECT_TRUE(c.main_play_btn_col->enabled());
    c.Play_Video();
    run(0.6f);  // the delayed start
    ASSERT_TRUE(player().is_playing());
    world.run_frame(0.1f);
    EXPECT_FALSE(c.main_play_btn->active_self());
    c.Pause_Video();
    EXPECT_TRUE(c.main_play_btn->active_self());
}

// The comparison minds case, so "False" leaves the controls on.
TEST_F(VideoScene, ControlsShowUnlessTheFlagSaysLowerCaseFalse) {
    VideoControls& c = make(kLocalSnippet, R"({"show_controls":"False"})");
    EXPECT_TRUE(c.show_controls);
    EXPECT_TRUE(c.video_controls->active_self());
}

TEST_F(VideoScene, AutoPlayOnlyForExactlyTrue) {
    for (const char* flag : {"true", "True", ""}) {
        SCOPED_TRACE(flag);
        scene().hotspots.clear();
        creator->Destroy_Hotspots();
        world.run_frame(0.1f);
        // Splices the flag into the JSON text, giving for example {"auto_play":"true"}.
        VideoControls& c = make(kLocalSnippet, std::string(R"({"auto_play":")") + flag + "\"}");
        c.Play_If_Auto_Play();  // what opening the panel runs
        EXPECT_EQ(c.playing, std::string(flag) == "true");
    }
}

// Seeks from a world point on the timeline (the controller's path and the
// end of the mouse's): the fraction of the slide area, clamped, times the
// slider's maximum; nothing before the length is known or for a zero width.
TEST_F(VideoScene, SeekingByTheTimelinePoint) {
    VideoControls& c = make();
    // The controller finds the controls four levels above what its ray hit.
    engine::Object* up = &c.timeline_slider->object();
    EXPECT_EQ(up->name(), "TimelineSlider");
    // Four steps up from the slider must end on the object that carries the controls; another
    // layer in the panel's hierarchy would break the controller's seek.
    for (int i = 0; i < 4 && up; ++i) up = up->parent();
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(up->get_component<input::VideoTimeTarget>(), static_cast<input::VideoTimeTarget*>(&c));
    engine::Transform& area = c.handle_slide_area_rect->transform();
    // Points along the slide area, which spans the bar between its labels.
    const float half = c.handle_slide_area_rect->rect_width() / 2.0f;
    // Makes sure the bar has been laid out, as on a bar without width the points below would all
    // coincide.
    ASSERT_GT(half, 100.0f);
    const auto at = [&](float local_x) { return area.transform_point({local_x, 0.0f, 0.0f}); };
    // Local x runs from -half to half, so half / 2 lies at three quarters of the bar, and 0.75 of
    // 30 s is 22.5.
    c.Oculus_Change_Video_Time(at(half / 2.0f));
    EXPECT_EQ(player().count("set_time 22.5"), 0) << "length unknown";
    c.Play_Video();
    run(1.2f);
    struct Case {
        float local_x;
        double expected;
    };
    // The points at -1000 and 900 lie beyond the ends of the bar and are clamped to 0 and 30.
    for (Case k :
         {Case{half / 2.0f, 22.5}, Case{-half, 0.0}, Case{-1000.0f, 0.0}, Case{half, 30.0}, Case{900.0f, 30.0}}) {
        SCOPED_TRACE(k.local_x);
        c.Oculus_Change_Video_Time(at(k.local_x));
        EXPECT_NEAR(player().time(), k.expected, 1e-3);
    }
    // Parks the player at a position that no point on the bar is aimed at, so a seek that did
    // happen would show.
    c.Jump_To_Time(3.0);
    c.handle_slide_area_rect->set_size({0.0f, 20.0f});
    c.Oculus_Change_Video_Time(at(half / 2.0f));
    EXPECT_NEAR(player().time(), 3.0, 1e-9) << "a zero width seeks nowhere";
}

TEST_F(VideoScene, SeekingByTheMouse) {
    VideoControls& c = make();
    c.Play_Video();
    run(1.2f);
    // The test does not open the hotspot, so it switches the panel on itself.
    only().video_plane_bg->object().set_active(true);
    engine::Object& cam = world.create_object("Camera");
    cam.set_tag("MainCamera");
    cam.add_component<engine::Camera>();
    // Look at the timeline's three-quarter point along the panel's normal.
    engine::Transform& area = c.handle_slide_area_rect->transform();
    // A quarter of the width right of the centre is three quarters along the bar, again 22.5 s.
    const engine::Vec3 target = area.transform_point({c.handle_slide_area_rect->rect_width() / 4.0f, 0.0f, 0.0f});
    const engine::Vec3 normal = (area.transform_point({0.0f, 0.0f, -1.0f}) - area.transform_point({})).normalized();
    // The camera stands 5 units out on the panel's local -z side and looks back along the normal,
    // so a ray through the middle of the screen meets the target.
    cam.transform().set_position(target + normal * 5.0f);
    cam.transform().set_rotation(engine::Quat::look_rotation(normal * -1.0f));
    world.input().move_mouse_to(world.screen_size() * 0.5f);
    world.run_frame(0.1f);  // input fed now is read at the next frame
    c.Change_Video_Time();
    // Looser than the seek by a world point, because the position goes through the screen and a
    // ray first.
    EXPECT_NEAR(player().time(), 22.5, 0.2);
}

// The gaze handlers replace whatever is pending on the reticle; the
// timeline's gaze arm does nothing; leaving clears the pending action.
TEST_F(VideoScene, GazeArmsThePlayAndPauseControls) {
    ReticleAndFillbar& reticle = input::build_reticle(world, nullptr);
    int earlier = 0;
    // A callback already waiting on the reticle; its count must stay 0, showing that the hover
    // replaced it and did not add to it.
    reticle.callback_delegate = Callback_Delegate::unbound([&] { ++earlier; });
    VideoControls& c = make();
    c.Hover_Play();
    reticle.callback_delegate.invoke();
    EXPECT_EQ(earlier, 0);
    EXPECT_TRUE(c.playing);
    c.Hover_Pause();
    reticle.callback_delegate.invoke();
    EXPECT_FALSE(c.playing);
    // After this the pending action neither resumes the video nor seeks to the start.
    c.On_Hover_Change_Time();
    reticle.callback_delegate.invoke();
    EXPECT_FALSE(c.playing);
    EXPECT_EQ(player().count("set_time 0"), 0);
    c.Hover_OFF();
    EXPECT_TRUE(reticle.callback_delegate == nullptr);
}

// Fractions are cut off and negative times read as zero. Seconds have two digits, but minutes
// after an hour are not padded: 3725 s is 1 h, 2 min and 5 s, written 1:2:05.
TEST(VideoControlsText, TimeText) {
    const std::pair<double, const char*> cases[] = {{0, "0:00"},       {59, "0:59"},      {60, "1:00"},
                                                    {75, "1:15"},      {3599, "59:59"},   {3600, "1:0:00"},
                                                    {3725, "1:2:05"},  {-4, "0:00"},      {59.9, "0:59"}};
    for (const auto& [seconds, text] : cases) EXPECT_EQ(hotspots::video_time_text(seconds), text) << seconds;
}

// The number is read up to the first character that is not a digit, so 12.9 gives 12 and 30s gives
// 30. A missing, unreadable or overflowing value gives 0.
TEST(VideoControlsText, StartSecond) {
    const std::pair<const char*, int> cases[] = {
        {"https://www.youtube.com/watch?v=a?t=42", 42}, {"https://youtu.be/a?t=0", 0},
        {"https://youtu.be/a?t=12.9", 12},            {"https://www.youtube.com/watch?v=a&list=PLx", 0},
        {"https://youtu.be/a?t=42&si=x", 42},          {"https://youtu.be/a?t=30s", 30},
        {"https://www.youtube.com/embed/a?start=7", 7}, {"https://youtu.be/a?t=abc", 0},
        {"https://youtu.be/a", 0},                     {"https://youtu.be/a?t=99999999999999", 0}};
    for (const auto& [address, second] : cases) EXPECT_EQ(hotspots::video_start_second(address), second) << address;
}

// The scheme must be http or https and the host must match as a whole, in either case of letters.
// The name appearing elsewhere in the address does not count, and a user part, a space or a quote
// is refused.
TEST(VideoControlsText, HostedAddressCheck) {
    const std::pair<const char*, bool> cases[] = {{"https://www.youtube.com/watch?v=a", true},
                                                  {"http://youtu.be/a", true},
                                                  {"HTTPS://M.YOUTUBE.COM/watch?v=a", true},
                                                  {"https://www.youtube-nocookie.com/embed/a", true},
                                                  {"javascript:alert(1)//youtube.com", false},
                                                  {"file:///tmp/youtube.mp4", false},
                                                  {"https://youtube.com.evil.example/a", false},
                                                  {"https://user@www.youtube.com/a", false},
                                                  {"https://www.youtube.com/a b", false},
                                                  {"https://www.youtube.com/a'onload", false},
                                                  {"", false}};
    for (const auto& [address, ok] : cases) EXPECT_EQ(hotspots::is_hosted_video_address(address), ok) << address;
}

// 255 of 340 is 0.75; positions outside the bar are clamped to 0 and 1. A zero or negative width
// has no fraction at all, which callers must check before using the result.
TEST(VideoControlsText, SeekFraction) {
    EXPECT_DOUBLE_EQ(*hotspots::seek_fraction(255, 340), 0.75);
    EXPECT_DOUBLE_EQ(*hotspots::seek_fraction(-5, 340), 0.0);
    EXPECT_DOUBLE_EQ(*hotspots::seek_fraction(500, 340), 1.0);
    EXPECT_FALSE(hotspots::seek_fraction(10, 0).has_value());
    EXPECT_FALSE(hotspots::seek_fraction(10, -1).has_value());
}

TEST(VideoControlsText, AdditionalData) {
    V_T_D full = V_T_D::parse(R"({"title":"T","description":"D","show_controls":"false","youtube_url":"u",
                                   "auto_play":"true","animation_id":"3","to_time":"1"})");
    EXPECT_EQ(full.title, "T");
    EXPECT_EQ(full.description, "D");
    EXPECT_EQ(full.show_controls, "false");
    EXPECT_EQ(full.youtube_url, "u");
    EXPECT_EQ(full.auto_play, "true");
    // Empty text, broken JSON, an array and a member of the wrong type all give empty fields
    // instead of an error.
    for (const char* text : {"", "not json", "[1,2]", R"({"title":5})", R"({"title":)"}) {
        V_T_D none = V_T_D::parse(text);
        EXPECT_TRUE(none.title.empty() && none.description.empty() && none.auto_play.empty()) << text;
    }
}

// The search for youtube minds case: "YouTube" in an address makes it a stream, and the capitals
// in media/video/YOUTUBE leave it local.
TEST_F(VideoScene, SourceKindsAndPaths) {
    struct Case {
        const char* snippet;
        Video_Type type;
    };
    const Case cases[] = {
        {R"(<iframe src="https://www.youtube.com/embed/a">)", Video_Type::YOUTUBE},
        {R"(<iframe src="https://www.YouTube.com/embed/a">)", Video_Type::STREAM},
        {R"(<iframe src="https://cdn.example/v.m3u8">)", Video_Type::STREAM},
        {R"(<iframe src="media/video/YOUTUBE">)", Video_Type::LOCAL},
        {kLocalSnippet, Video_Type::LOCAL},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.snippet);
        scene().hotspots.clear();
        creator->Destroy_Hotspots();
        world.run_frame(0.1f);
        VideoControls& c = make(k.snippet);
        EXPECT_EQ(c.video_type, k.type);
        if (k.type == Video_Type::STREAM) {
            // The whole snippet is kept here, not just the address inside it.
            EXPECT_EQ(c.stream_url, k.snippet);
            c.Play_Video();
            run(1.5f);
            // The controls count as playing although the player was never asked to prepare
            // anything.
            EXPECT_TRUE(c.playing);
            EXPECT_EQ(player().count("prepare"), 0) << "a stream loads nothing";
        }
    }
}

TEST_F(VideoScene, LocalPathsFromTheMediaList) {
    // Removes the entry made by SetUp, since the new one uses the same id.
    session->current_story->_mediaList->media_List.clear();
    add_media(42, "clip-without-slash.mp4");
    EXPECT_EQ(make().local_video_path, folder.path() + "/media/Media/clip-without-slash.mp4");
    // The part after the last slash is ".." in the first address and empty in the second; neither
    // is a file name, so the path stays empty.
    for (const char* url : {"https://x/..", "https://x/"}) {
        SCOPED_TRACE(url);
        session->current_story->_mediaList->media_List.clear();
        add_media(42, url);
        scene().hotspots.clear();
        creator->Destroy_Hotspots();
        world.run_frame(0.1f);
        EXPECT_EQ(make().local_video_path, "") << "never a path out of the media folder";
    }
    session->current_story->_mediaList->media_List.clear();
    scene().hotspots.clear();
    creator->Destroy_Hotspots();
    world.run_frame(0.1f);
    VideoControls& c = make();
    EXPECT_EQ(c.local_video_path, "");
    // A local video whose id is not in the list still has a player, but with no path it never
    // starts.
    c.Play_Video();
    run(1.5f);
    EXPECT_FALSE(player().is_playing());
}

TEST_F(VideoScene, TitleDescriptionAndLayout) {
    auto r = add("98", "Clip");
    r->popup_text = kLocalSnippet;
    r->additional_data = R"({"title":"Harbour","description":"At dawn"})";
    build();
    Generic_Hotspot& hs = only();
    VideoControls& c = *hs.object().get_component<VideoControls>();
    EXPECT_EQ(hs.video_title_txt->text, "Harbour");
    EXPECT_EQ(hs.video_desc_txt->text, "At dawn");
    EXPECT_EQ(hs.video_title_txt->color, hs.context_text_color);
    const auto raw = c.video_raw_image->object().get_component<engine::RectTransform>()->rect_size();
    EXPECT_FLOAT_EQ(raw.x, 560.0f);
    EXPECT_FLOAT_EQ(raw.y, 315.0f);
    // The panel begins 20 wider and 40 higher than the 560 by 315 picture.
    EXPECT_FLOAT_EQ(c.video_plane_bg->rect_width(), 580.0f);
    EXPECT_FLOAT_EQ(c.video_plane_bg->rect_height(), 355.0f);
    c.Resize_Title_And_Description();
    // Once resized, the height follows the laid out texts: title, description, the picture's 315
    // and 50 for the gaps.
    EXPECT_FLOAT_EQ(c.video_plane_bg->rect_height(),
                    c.title_rect->rect_height() + c.description_rect->rect_height() + 315.0f + 50.0f);
    EXPECT_FLOAT_EQ(c.title_rect->anchored_position().y, 15.0f);
    EXPECT_FLOAT_EQ(c.description_rect->anchored_position().y, -3.0f);
}

// No player is made for an empty snippet, so Play_Video must manage without one; it still raises
// the playing flag.
TEST_F(VideoScene, EmptySnippetLeavesTheVideoUnset) {
    VideoControls& c = make("");
    EXPECT_EQ(c.video_type, Video_Type::NONE);
    EXPECT_TRUE(players.empty());
    c.Play_Video();
    run(1.5f);
    EXPECT_TRUE(c.playing);
}

// Three video hotspots on a pool of two: the third gets none; a destroyed
// one's texture goes back to the end of the pool, and one without a texture
// adds nothing.
TEST_F(VideoScene, RenderTexturePool) {
    auto t1 = std::make_shared<engine::Texture>(), t2 = std::make_shared<engine::Texture>();
    creator->video_rendering_textures = {t1, t2};
    // The hotspots take textures in the order they are added, so the third finds the pool empty.
    for (const char* id : {"1", "2", "3"}) add("98", "V", id)->popup_text = kLocalSnippet;
    build();
    auto all = built();
    ASSERT_EQ(all.size(), 3u);
    auto controls = [&](int i) { return all[i]->object().get_component<VideoControls>(); };
    EXPECT_EQ(controls(0)->video_raw_image->texture, t1);
    EXPECT_EQ(controls(1)->video_raw_image->texture, t2);
    EXPECT_EQ(controls(2)->render_texture, nullptr);
    EXPECT_TRUE(creator->video_rendering_textures.empty());

    // The frame lands in the pool texture.
    controls(0)->Play_Video();
    run(0.7f);
    EXPECT_EQ(t1->width, 4);
    // The scripted player's frame is 4 by 2 pixels at 4 bytes each, 32 bytes in all.
    EXPECT_EQ(t1->pixels.size(), 4u * 2u * 4u);

    // The one without a texture goes first. If it returned an empty entry, the pool would hold
    // two; the second hotspot still lives and keeps its own texture.
    all[2]->object().destroy();
    all[0]->object().destroy();
    world.run_frame(0.1f);
    ASSERT_EQ(creator->video_rendering_textures.size(), 1u);
    EXPECT_EQ(creator->video_rendering_textures[0], t1);
}

}  // namespace
