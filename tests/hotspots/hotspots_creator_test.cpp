// HotspotsCreator and Hotspot_Initializer: the building table over every
// kind, failed set-ups leaving nothing registered, the scene choice, the
// automatic transition on a stepped clock, audio loading and looping, media
// pause and resume, the texture pool, the top bar and the text panel, the
// static logo, POV aiming and the GUID_POINT clean-up.
#include <gtest/gtest.h>

#include <cmath>

#include "base/log.h"
#include "core/input/CameraManager.h"
#include "core/input/CardboardSwitcher.h"
#include "core/input/Oculus_Check.h"
#include "core/input/ReticleAndFillbar.h"
#include "core/input/reticle_prefab.h"
#include "engine/camera.h"
#include "hotspot_fixture.h"
#include "hotspots/OffScreenIndicator.h"

namespace hotspot_test {
namespace {

// Both helpers dereference the component lookup at once, so they may be called only on a hotspot
// whose object carries that component. The hotspots built from the fixture's template do.
Hotspot_Initializer& init_of(Generic_Hotspot& hs) { return *hs.object().get_component<Hotspot_Initializer>(); }
Hotspot_Func_And_Interaction& act_of(Generic_Hotspot& hs) {
    return *hs.object().get_component<Hotspot_Func_And_Interaction>();
}

// Rows are matched to hotspots by position: rows[i] describes all[i], because the records are
// added in table order. The checks after the loop use fixed positions too (1 transition, 3 info, 8
// spatial audio), so a new row belongs at the end, or those numbers must move with it.
TEST_F(HotspotScene, BuildingTableOverEveryKind) {
    struct Row {
        const char* code;
        Hotspot_Type type;
        int icon;           // default icon index, -1 none
        const char* click;  // function_name_to_trigger
        int callbacks;      // actions in the open callback
    } rows[] = {
        {"3", Hotspot_Type::POV, -1, "", 0},
        {"1", Hotspot_Type::TRANSITION, 0, "Load_Next_Media", 1},
        {"4", Hotspot_Type::AUTO_TRANSITION, -1, "", 0},
        {"2", Hotspot_Type::INFO, 10, "Open_Popup", 1},
        {"22", Hotspot_Type::INFO_TXT_ONLY, 1, "Open_Popup", 0},
        {"5", Hotspot_Type::URL, 2, "Open_Popup", 0},
        {"6", Hotspot_Type::GUID_POINT, -1, "", 0},
        {"8", Hotspot_Type::BG_AUDIO, 3, "", 0},
        {"9", Hotspot_Type::SPATIAL_AUDIO, 4, "Open_Popup", 1},
        {"11", Hotspot_Type::VIDEO_LOOP, -1, "", 0},
        {"12", Hotspot_Type::VIDEO_STOP_AUTO_PLAY, 9, "Resume_360_Video", 0},
        {"97", Hotspot_Type::IMAGE, 6, "Open_Popup", 0},
        {"101", Hotspot_Type::IMAGE_ONLY, -1, "", 0},
        {"100", Hotspot_Type::TEXT_ON_CANVAS, -1, "Open_Popup", 0},
        {"98", Hotspot_Type::VIDEO, 7, "Open_Popup", 0},
        {"13", Hotspot_Type::QUESTION, 5, "Open_Popup", 0},
        {"14", Hotspot_Type::H5P, 8, "Open_Popup", 0},
        {"30", Hotspot_Type::FINISH, 11, "Open_Popup", 0},
    };
    // Three records that must yield no hotspot surround the 18 rows: this one before them, "10"
    // and a retyped record after them. With 21 records and 18 hotspots expected, a stray one from
    // "7" would shift every later position and show up in the row checks.
    add("7", "seven");
    for (const Row& row : rows) {
        auto r = add(row.code, std::string("K") + row.code);
        // An empty title_size makes the text-only kind fail its set-up, as
        // EmptyTitleSizeFailsTheTextOnlyKind shows. Without this line the count below would come
        // out one short and the test would stop there.
        r->title_size = "1";
        // The third field is the width of the question panel. TopBarSizesByKind gets a bar 420
        // wide from "a|b|420" in the same way.
        if (row.type == Hotspot_Type::QUESTION) r->popup_text = "a|b|300";
    }
    add("10", "ten");
    // Made with "1", the code of a transition, and then retyped by hand. The type stored in the
    // record, not the code it was made with, is what must keep it from being built.
    scene().hotspots.push_back(record("1", "Hall"));
    scene().hotspots.back()->hotspot_type = Hotspot_Type::HTML;
    base::LogCapture capture;
    build();
    auto all = built();
    // This has to be an ASSERT: the loop runs to all.size() and indexes rows with the same i, so
    // one extra hotspot would read past the end of the table.
    ASSERT_EQ(all.size(), std::size(rows));
    for (size_t i = 0; i < all.size(); ++i) {
        const Row& row = rows[i];
        Generic_Hotspot& hs = *all[i];
        SCOPED_TRACE(row.code);
        EXPECT_EQ(hs.hotspot_type, row.type);
        // The object name is a blank, the kind in parentheses, then the title. The second row
        // gives " (TRANSITION)K1". Other tests look objects up by this exact text, leading blank
        // included.
        EXPECT_EQ(hs.object().name(), std::string(" (") + hotspot_type_name(row.type) + ")K" + row.code);
        EXPECT_EQ(act_of(hs).function_name_to_trigger, row.click);
        EXPECT_EQ(init_of(hs).open_hotspot_callback.size(), row.callbacks);
        // The sign is tested before the cast, since -1 turned into size_t would be a huge index
        // into the icon list.
        if (row.icon >= 0) {
            EXPECT_EQ(hs.default_icon_sprite, creator->default_icon_sprites[static_cast<size_t>(row.icon)]);
        } else
            EXPECT_EQ(hs.default_icon_sprite, nullptr);
    }
    // The size check in the loop cannot tell which action was bound, so the three kinds with one
    // action are checked here for both receiver and method. The info kind is the one to watch: its
    // click name is Open_Popup, yet its open callback holds Start_Browser.
    EXPECT_TRUE(init_of(*all[1]).open_hotspot_callback.contains(act_of(*all[1]),
                                                                &Hotspot_Func_And_Interaction::Load_Next_Media));
    EXPECT_TRUE(
        init_of(*all[3]).open_hotspot_callback.contains(act_of(*all[3]), &Hotspot_Func_And_Interaction::Start_Browser));
    EXPECT_TRUE(
        init_of(*all[8]).open_hotspot_callback.contains(act_of(*all[8]), &Hotspot_Func_And_Interaction::Open_Popup));
    EXPECT_TRUE(capture.contains("Init_TEXT_On_Canvas"));
    // The log is searched rather than compared as a whole, so entries written for other rows, and
    // their order, do not matter here.
    EXPECT_NE(std::find(log.begin(), log.end(), "stop_auto_play"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "looping"), log.end());
    // Turned off: the POV icon's background and collider disabled, the icon's object inactive.
    EXPECT_FALSE(all[0]->hotspot_bg->enabled());
    EXPECT_FALSE(all[0]->hotspot_icon->object().active_self());
    EXPECT_FALSE(all[0]->my_collider->enabled());
    world.run_frame(0.016f);
    EXPECT_EQ(built().size(), std::size(rows));  // the destroyed clones left nothing in the list
}

TEST_F(HotspotScene, TransitionCallbackMovesToItsTarget) {
    add("1", "Hall")->target_media_id = "12";
    build();
    Generic_Hotspot& hs = only();
    EXPECT_EQ(hs.object().name(), " (TRANSITION)Hall");
    act_of(hs).Open_Popup();
    // Six steps of 0.05 s. The pause is 0.2 s, so the move falls due after about four steps and
    // the rest is slack for rounding.
    world.run_for(0.3f, 0.05f);  // a plain transition's pause
    ASSERT_EQ(transitions.size(), 1u);
    // Each recorded transition pairs the time with the media id, so second is the target "12" read
    // as a number.
    EXPECT_EQ(transitions[0].second, 12);
    EXPECT_EQ(hs.hotspot_status, Hotspot_Status::OPEN);
}

// Four records, of which one may survive. Each failing record asks for something that would put it
// on a shared list (required, dynamic or media to pause), so a set-up that fails late has entries
// to take back, and any it forgot would be counted below.
TEST_F(HotspotScene, AFailedSetUpLeavesNothingRegistered) {
    auto required_bad = add("1", "required bad x", "4");
    required_bad->required = "1";
    required_bad->fade_in_start = "3";
    required_bad->title_font = "9";  // beyond the families: fails after the required and dynamic steps
    auto audio_bad = add("8", "bg", "5");
    audio_bad->required = "1";
    audio_bad->popup_text = "50";
    audio_bad->title_font = "9";
    // Both the media entry and the file exist, so the font is what makes this record fail. With
    // the file missing, an empty request list would prove nothing about a load that had already
    // been scheduled.
    add_media(50, "http://x/loop.mp3");
    write_file("loop.mp3");
    auto good = add("1", "good", "6");
    good->required = "1";
    auto none = add("7", "kind seven", "7");
    none->required = "1";
    none->fade_in_start = "2";
    build();
    ASSERT_EQ(built().size(), 1u);
    ASSERT_EQ(creator->registries.required_hotspots.size(), 1u);
    // A count of one could also come from a stale entry of a failed record, so the entry itself is
    // compared with the surviving hotspot.
    EXPECT_EQ(creator->registries.required_hotspots[0].get(), built()[0]);
    EXPECT_TRUE(creator->registries.dynamic_hotspots.empty());
    EXPECT_TRUE(creator->pausable_media.empty());
    EXPECT_TRUE(creator->media_to_resume.empty());
    // Loads start some frames after the build; the looping test below sees its requests within 0.3
    // s. Waiting a full second gives a load left behind by the failed audio record time to appear.
    world.run_for(1.0f, 0.1f);
    EXPECT_TRUE(requested.empty());
    EXPECT_EQ(world.find_object(" (TRANSITION)required bad x"), nullptr);
}

// Outside a story the scene is found through startingMedia, so an id that matches no scene gives
// -1. Inside a story current_scene_index decides: the last check still gets 0 although
// startingMedia is 404 by then.
TEST_F(HotspotScene, SceneChoiceAndAnUnknownStartingScene) {
    add("1", "here");
    session->in_story = false;
    EXPECT_EQ(creator->scene_index_to_build(), 0);
    session->current_story->startingMedia = 404;
    base::LogCapture capture;
    EXPECT_EQ(creator->scene_index_to_build(), -1);
    // An index far beyond the scene list must build nothing, even though the one scene present has
    // a record that could be built.
    creator->Initialize_Hotspots(999);
    EXPECT_TRUE(built().empty());
    session->in_story = true;
    session->current_scene_index = 0;
    EXPECT_EQ(creator->scene_index_to_build(), 0);
}

class AutoTransition : public HotspotScene {
protected:
    // The target of an automatic transition is read from next_sphere_media_AT, not from
    // target_media_id as for a clicked one. Tests set the video flags before calling this, so that
    // the state is in place when the hotspot is built.
    void build_auto() {
        add("4", "auto")->next_sphere_media_AT = "9";
        build();
    }
};

TEST_F(AutoTransition, ImageSceneMovesOnAtTenSeconds) {
    build_auto();
    // Stops one step short of 10 s. The next 0.4 s reaches 10.3 s, just past the expected 10.2 s,
    // and the tolerance of 0.11 allows for one step of 0.1 s and a little rounding.
    world.run_for(9.9f, 0.1f);
    EXPECT_TRUE(transitions.empty());
    world.run_for(0.4f, 0.1f);
    ASSERT_EQ(transitions.size(), 1u);
    // Moves on at 10 s, plus a plain transition's 0.2 s pause.
    EXPECT_NEAR(transitions[0].first, 10.2f, 0.11f);
    EXPECT_EQ(transitions[0].second, 9);
    // A further 5 s shows that the transition does not fire again once it has been made.
    world.run_for(5.0f, 0.1f);
    EXPECT_EQ(transitions.size(), 1u);
}

TEST_F(AutoTransition, VideoWaitsWhilePlayingOrPausedAndMovesOnWhenFinished) {
    video_playing = true;
    build_auto();
    // Longer than the 10 s after which an image scene moves on, so the wait can only come from the
    // playing video.
    world.run_for(12.0f, 0.1f);
    EXPECT_TRUE(transitions.empty());
    // The next reason to wait is set before another frame runs, here and again where viewer_paused
    // gives way to media_paused. A frame with all three flags false would count as a finished
    // video and move the scene on too early.
    video_playing = false;
    viewer_paused = true;  // the viewer's own pause waits too
    world.run_for(3.0f, 0.1f);
    EXPECT_TRUE(transitions.empty());
    viewer_paused = false;
    media_paused = true;
    world.run_for(3.0f, 0.1f);
    EXPECT_TRUE(transitions.empty());
    media_paused = false;  // finished
    // Enough time to notice that the video has finished and then to sit through the 0.2 s pause of
    // a plain transition.
    world.run_for(0.8f, 0.1f);
    EXPECT_EQ(transitions.size(), 1u);
}

TEST_F(AutoTransition, DestroyedBeforeTenSecondsNeverFires) {
    build_auto();
    world.run_for(5.0f, 0.1f);
    creator->Destroy_Hotspots();
    // Brings the total to 15 s, well past the 10 s at which the destroyed hotspot would have moved
    // on.
    world.run_for(10.0f, 0.1f);
    EXPECT_TRUE(transitions.empty());
}

// Adds nothing to the fixture; it gives the audio tests a suite name of their own.
class Audio : public HotspotScene {};

// Three ways to have no file: a media entry whose file was never written, an id with no media
// entry, and an address ending in "..", which gives no usable file name. Each reports code 10
// under the title of its hotspot, in build order.
TEST_F(Audio, MissingFileGivesErrorTenAndALogLine) {
    add("8", "nofile")->popup_text = "3";
    add_media(3, "http://x/media/gone.mp3");
    add("9", "nomedia")->popup_text = "77";
    add("9", "dots")->popup_text = "4";
    add_media(4, "http://x/..");
    base::LogCapture capture;
    build();
    EXPECT_EQ(errors, (std::vector<std::string>{"nofile:10", "nomedia:10", "dots:10"}));
    EXPECT_TRUE(capture.contains("AUDIO Missing " + folder.path() + "/media/Media/gone.mp3"));
    // The whole message is compared because a substring search would already be satisfied by the
    // gone.mp3 line, which starts with the same text. What is wanted here is a message with
    // nothing after the folder.
    bool empty_name = false;
    for (const auto& t : capture.texts())
        if (t == "AUDIO Missing " + folder.path() + "/media/Media/") empty_name = true;
    EXPECT_TRUE(empty_name);
    world.run_for(0.5f, 0.1f);
    EXPECT_TRUE(requested.empty());
    EXPECT_TRUE(actions.empty());
}

// Both hotspots use media 3, so one file serves two clips. It is requested twice, and each clip
// takes its name from the title of its hotspot rather than from the file.
TEST_F(Audio, BackgroundPlaysAtOnceAndLoopsEveryClipLength) {
    add_media(3, "http://x/media/loop.mp3");
    write_file("loop.mp3");
    auto bg = add("8", "Birds", "21");
    bg->popup_text = "3";
    bg->looping = "1";
    auto spatial = add("9", "Voice", "22");
    spatial->popup_text = "3";
    spatial->looping = "1";
    build();
    world.run_for(0.3f, 0.1f);
    ASSERT_EQ(requested.size(), 2u);
    EXPECT_EQ(requested[0], folder.path() + "/media/Media/loop.mp3");
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0]->clip->name, "Birds");
    EXPECT_FLOAT_EQ(sources[0]->blend, 0.0f);
    EXPECT_EQ(sources[1]->clip->name, "Voice");
    EXPECT_TRUE(sources[1]->plays.empty());
    EXPECT_EQ(actions, (std::vector<std::string>{"LOAD_AUDIO ID 21", "LOAD_AUDIO ID 22"}));
    // Both sounds can be paused, but only the background one is listed for resuming, since the
    // spatial one has not been opened and is not playing.
    EXPECT_EQ(creator->pausable_media.size(), 2u);
    ASSERT_EQ(creator->media_to_resume.size(), 1u);
    EXPECT_EQ(creator->media_to_resume[0]->title, "Birds");
    // Ends about 92 s after the build, just after the repeat expected at 91 s and long before
    // another could come, so four plays is an exact count.
    world.run_for(92.0f, 0.1f);
    ASSERT_EQ(sources[0]->plays.size(), 4u);
    // Times are taken from the first play, because loading uses up a few frames. The first repeat
    // comes 31 s later and the following ones 30 s apart.
    const float load = sources[0]->plays[0];
    EXPECT_NEAR(sources[0]->plays[1] - load, 31.0f, 0.15f);
    EXPECT_NEAR(sources[0]->plays[2] - load, 61.0f, 0.15f);
    EXPECT_NEAR(sources[0]->plays[3] - load, 91.0f, 0.15f);
    EXPECT_TRUE(sources[1]->plays.empty());  // a looping spatial clip waits to be opened
}

// Unlike a missing file, this one exists, so the load is requested and fails only afterwards. By
// then nothing may have been recorded: no action, no entry among the media to pause and no clip on
// the hotspot.
TEST_F(Audio, AClipThatDoesNotDecodeRecordsNothing) {
    clip_decodes = false;
    add_media(3, "http://x/bad.mp3");
    write_file("bad.mp3", "garbage");
    add("8", "Broken")->popup_text = "3";
    base::LogCapture capture;
    build();
    world.run_for(0.5f, 0.1f);
    EXPECT_EQ(requested.size(), 1u);
    EXPECT_TRUE(actions.empty());
    EXPECT_TRUE(creator->pausable_media.empty());
    EXPECT_EQ(only().audio_clip, nullptr);
    EXPECT_TRUE(capture.contains("did not decode"));
}

TEST_F(Audio, MobileAddressesAreFileUrls) {
    // Set before the build, because the address is put together then. With the fixture's own
    // platform the same kind of path goes out without the prefix, as the looping test shows.
    creator->services.platform = hotspots::HotspotPlatform::ANDROID;
    add_media(3, "http://x/a.mp3");
    write_file("a.mp3");
    add("8", "m")->popup_text = "3";
    build();
    EXPECT_EQ(only().audio_clip_path, "file://" + folder.path() + "/media/Media/a.mp3");
}

TEST_F(HotspotScene, PauseAndResumeOtherMediaAcrossKinds) {
    add_media(3, "http://x/a.mp3");
    write_file("a.mp3");
    add("8", "bg")->popup_text = "3";
    add("9", "sp")->popup_text = "3";
    add("98", "vid");
    build();
    world.run_for(0.3f, 0.1f);
    auto all = built();
    ASSERT_EQ(all.size(), 3u);
    // The build lists the two sounds; the video is added by hand. After the next line the list
    // reads bg, sp, vid, sp.
    creator->pausable_media.push_back(engine::Weak<Generic_Hotspot>(all[2]));
    creator->pausable_media.push_back(engine::Weak<Generic_Hotspot>(all[1]));  // duplicates are allowed
    log.clear();
    base::LogCapture capture;
    // False pauses the scene video, and the second argument names the hotspot to leave alone. Both
    // entries of sp are passed over, hence its pause count of 0.
    creator->Pause_Other_Media(false, all[1]);
    EXPECT_TRUE(capture.contains("PAUSING OTHER MEDIA"));
    EXPECT_EQ(log, (std::vector<std::string>{"pause_sphere", "pause_video vid"}));
    EXPECT_EQ(sources[0]->pauses, 1);  // background audio: its own source
    EXPECT_EQ(sources[1]->pauses, 0);  // the one ignored
    log.clear();
    // With true the scene video is resumed instead, and null leaves nobody out. Since sp is listed
    // twice it is paused twice, which gives the 2 below.
    creator->Pause_Other_Media(true, nullptr);
    EXPECT_EQ(log.front(), "resume_sphere");
    EXPECT_EQ(sources[1]->pauses, 2);

    // One background entry to resume: the scene video stays paused.
    log.clear();
    creator->Resume_Other_Media();
    EXPECT_EQ(log, std::vector<std::string>{});
    // One play from loading and one from resuming.
    EXPECT_EQ(sources[0]->plays.size(), 2u);
    // With nothing left to resume, the same call falls through to the scene video.
    creator->media_to_resume.clear();
    creator->Resume_Other_Media();
    EXPECT_EQ(log, std::vector<std::string>{"resume_sphere"});

    // The list was emptied above, so an entry is put back; otherwise the check that destroying
    // clears it would pass without any clearing.
    creator->media_to_resume.push_back(engine::Weak<Generic_Hotspot>(all[2]));
    creator->Destroy_Hotspots();
    EXPECT_TRUE(creator->media_to_resume.empty());
    EXPECT_TRUE(creator->pausable_media.empty());
}

// Textures are handed out from the front in build order: the first video gets t1, the second t2,
// and the third finds the pool empty and goes without. That is not a failure, since all three
// hotspots stay.
TEST_F(HotspotScene, RenderTexturePoolShrinksAndGrowsBack) {
    auto t1 = std::make_shared<engine::Texture>();
    auto t2 = std::make_shared<engine::Texture>();
    creator->video_rendering_textures = {t1, t2};
    add("98", "a");
    add("98", "b");
    add("98", "c");
    build();
    auto all = built();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(init_of(*all[0]).render_texture, t1);
    EXPECT_EQ(init_of(*all[1]).render_texture, t2);
    EXPECT_EQ(init_of(*all[2]).render_texture, nullptr);
    EXPECT_TRUE(creator->video_rendering_textures.empty());
    all[0]->object().destroy();
    // The texture returns once the destroyed object is gone, which takes a frame. The pool then
    // holds t1 rather than t2, so it is the destroyed hotspot's own texture that came back.
    world.run_frame(0.016f);
    ASSERT_EQ(creator->video_rendering_textures.size(), 1u);
    EXPECT_EQ(creator->video_rendering_textures[0], t1);
}

TEST_F(HotspotScene, TextOnlyPanelAndTopBar) {
    auto r = add("22", "Notes");
    r->title_size = "1.5";
    r->popup_text = "hello";
    r->popup_bg_color = "#00FF00";
    // No frame runs between the build and the checks, so these are the sizes that the set-up
    // itself leaves behind.
    build();
    Generic_Hotspot& hs = only();
    EXPECT_EQ(hs.width, 350);
    EXPECT_EQ(hs.info_22_panel_txt->font_size, 21);
    EXPECT_EQ(hs.info_22_panel_txt->text, "hello");
    // In this kind popup_bg_color ends up as the colour of the text: "#00FF00" gives opaque green.
    EXPECT_TRUE(engine::approx_equal(hs.info_22_panel_txt->color, {0, 1, 0, 1}));
    auto* bg_rect = hs.info_22_panel_bg->object().get_component<engine::RectTransform>();
    // The background is 20 wider than the panel's 350, and the top bar, moved under that
    // background, takes the same 370.
    EXPECT_EQ(bg_rect->rect_size().x, 370.0f);
    EXPECT_EQ(bg_rect->rect_size().y, 20.0f);
    EXPECT_EQ(hs.top_bar_transform->object().parent(), &hs.info_22_panel_bg->object());
    EXPECT_TRUE(hs.top_bar_transform->object().active_self());
    EXPECT_EQ(hs.top_bar_transform->rect_size().x, 370.0f);
    EXPECT_EQ(hs.top_bar_transform->rect_size().y, 50.0f);
    // The collider is the bar as drawn.
    EXPECT_TRUE(engine::approx_equal(hs.top_bar_collider->size, {370, 50, 5}));
    EXPECT_TRUE(engine::approx_equal(hs.top_bar_transform->transform().local_scale(), engine::Vec3::one()));
}

// The failing record comes first on purpose: the next one must still be built, so a failure ends
// one hotspot and not the whole loop.
TEST_F(HotspotScene, EmptyTitleSizeFailsTheTextOnlyKind) {
    add("22", "no size");
    add("1", "next");
    build();
    ASSERT_EQ(built().size(), 1u);
    EXPECT_EQ(built()[0]->title, "next");
}

// The background is 20 larger than the two fields each way: 400|300 gives 420 by 320. The second
// record has quotation marks inside its text, so its fields do not read as numbers.
TEST_F(HotspotScene, TextOnCanvasSizesAndTheGuardedFailure) {
    auto r = add("100", "Canvas");
    r->additional_data = "400|300";
    r->title_size = "2";
    auto quoted = add("100", "Quoted");
    quoted->additional_data = "\"400|300\"";
    quoted->title_size = "2";
    base::LogCapture capture;
    build();
    auto all = built();
    ASSERT_EQ(all.size(), 2u);  // the guarded step fails inside; the hotspot stays
    EXPECT_EQ(all[0]->expanded_title->rect_size().x, 300.0f);
    auto* bg = all[0]->info_22_panel_bg->object().get_component<engine::RectTransform>();
    EXPECT_EQ(bg->rect_size().x, 420.0f);
    EXPECT_EQ(bg->rect_size().y, 320.0f);
    EXPECT_EQ(all[0]->info_22_panel_txt->font_size, 42);
    EXPECT_TRUE(all[0]->info_22_panel_rect->object().active_self());
    // Looks for the text at position 0, so a message that merely mentions the step further along
    // does not count.
    bool guarded = false;
    for (const auto& t : capture.texts())
        if (t.rfind("Init_TEXT_ONLY_____", 0) == 0) guarded = true;
    EXPECT_TRUE(guarded);
}

TEST_F(HotspotScene, StaticLogoPresentAbsentAndCorrupt) {
    creator->static_logo_material = std::make_shared<Hotspot_Material>();
    engine::Object& vr = world.create_object("logo vr");
    engine::Object& flat = world.create_object("logo flat");
    // Both objects start switched off, so that being active later can only come from
    // Setup_Static_Logo.
    vr.set_active(false);
    flat.set_active(false);
    creator->static_logo_vr = vr.weak();
    creator->static_logo_panorama = flat.weak();

    creator->static_logo_path = "absent.png";
    creator->Setup_Static_Logo();
    EXPECT_FALSE(vr.active_self());
    // This file is found but holds no picture, so the failure comes at decoding and is logged. The
    // objects must stay off just as for the absent file.
    write_file("corrupt.png", "nope");
    creator->static_logo_path = "corrupt.png";
    base::LogCapture capture;
    creator->Setup_Static_Logo();
    EXPECT_FALSE(vr.active_self());
    EXPECT_TRUE(capture.contains("static logo does not load"));
    write_png("logo.png", 8, 4);
    creator->static_logo_path = "logo.png";
    creator->Setup_Static_Logo();
    EXPECT_TRUE(vr.active_self());
    EXPECT_TRUE(flat.active_self());
    ASSERT_TRUE(creator->static_logo_material->main_texture);
    EXPECT_EQ(creator->static_logo_material->main_texture->width, 8);
    // A successful set-up replaces the bare file name with the full path in the media folder, so
    // the field does not keep the value it was given.
    EXPECT_EQ(creator->static_logo_path, media_folder() + "/logo.png");
}

TEST_F(HotspotScene, PovAimsThePanoramaRigByYawOnly) {
    engine::Object& grandparent = world.create_object("Rig");
    engine::Object& parent = world.create_object("Holder", &grandparent);
    engine::Object& camera = world.create_object("Camera", &parent);
    // The holder and the camera start out turned, so that their reset to identity is visible.
    // Aiming turns the grandparent instead, and a turn left on either of the two would be added to
    // it.
    parent.transform().set_local_euler_angles({10, 20, 0});
    camera.transform().set_local_euler_angles({5, 0, 0});
    engine::Object& managers = world.create_object("Managers");
    managers.set_active(false);
    auto& cameras = managers.add_component<CameraManager>();
    auto& views = managers.add_component<CardboardSwitcher>();
    managers.set_active(true);
    CameraManager::ins = engine::Weak<CameraManager>(&cameras);
    CardboardSwitcher::ins = engine::Weak<CardboardSwitcher>(&views);
    cameras.active_cam_transform = camera.weak();
    views.view_mode = View_Mode::PANORAMA;
    auto pov = add("3", "look");
    pov->x = "100";  // placed at (-100, 0, 100)
    pov->z = "100";
    build();
    // The direction (-100, 0, 100) has the yaw atan2(-100, 100) = -45 degrees, which reads as 315.
    EXPECT_NEAR(grandparent.transform().euler_angles().y, 315.0f, 0.01f);
    EXPECT_NEAR(grandparent.transform().euler_angles().x, 0.0f, 0.01f);
    EXPECT_TRUE(engine::approx_equal(parent.transform().local_rotation(), engine::Quat::identity()));
    EXPECT_TRUE(engine::approx_equal(camera.transform().local_rotation(), engine::Quat::identity()));
}

TEST_F(HotspotScene, GuidPointShowsItsIndicatorAndCleansUp) {
    engine::Object& main_camera = world.create_object("Main Camera");
    main_camera.set_tag("MainCamera");
    main_camera.add_component<engine::Camera>();
    world.create_object("IndicatorsParentObject", &main_camera);
    engine::Object& canvas = world.create_object("Reticle Canvas");
    creator->reticle_canvas = canvas.weak();
    engine::Object* shown_on = nullptr;
    // Replaces the indicator with one that records the canvas it is given. The lambda holds
    // shown_on by reference, so it may be called only while this test body runs.
    creator->services.indicator.show = [&](Generic_Hotspot&, engine::Object* on) -> engine::Object* {
        shown_on = on;
        return &world.create_object("Indicator", on);
    };
    add("6", "guide");
    build();
    EXPECT_EQ(shown_on, &canvas);
    ASSERT_NE(world.find_object("Indicator"), nullptr);
    // Removes the indicator and also IndicatorsParentObject, which hangs below the main camera.
    // The camera itself has to survive, and the last check counts it through a fresh clone of the
    // template.
    creator->Destroy_Hotspots();
    world.run_frame(0.016f);
    EXPECT_EQ(world.find_object("Indicator"), nullptr);
    EXPECT_EQ(world.find_object("IndicatorsParentObject"), nullptr);
    EXPECT_EQ(
        init_of(*world.instantiate(creator->generic_hotspot).get_component<Generic_Hotspot>()).ValidCameras().size(),
        1u);
}

}  // namespace
}  // namespace hotspot_test

namespace hotspot_test {
namespace {

// By the building table the URL kind has an empty open callback and the transition has one action.
// Hovering the first must leave the earlier action in place; hovering the second must put its own
// callback there.
TEST_F(HotspotScene, HoveringReplacesThePendingActionOnlyWithAnOpenCallback) {
    ReticleAndFillbar& reticle = input::build_reticle(world, nullptr);
    int earlier = 0;
    reticle.callback_delegate = Callback_Delegate::unbound([&] { ++earlier; });
    add("5", "url");
    add("1", "door");
    build();
    auto all = built();
    init_of(*all[0]).On_Hovering();  // no open callback: the pending action stays
    reticle.callback_delegate.invoke();
    EXPECT_EQ(earlier, 1);
    init_of(*all[1]).On_Hovering();
    // Equality, not just presence: had the callback been added to the earlier action, the two
    // delegates would differ.
    EXPECT_EQ(reticle.callback_delegate, init_of(*all[1]).open_hotspot_callback);
}

}  // namespace
}  // namespace hotspot_test

namespace hotspot_test {
namespace {

// CameraManager::ins is not set here, so aiming goes through the headset's active camera. The zoom
// transition also moves that camera to the hotspot's place, which the test on the flat panorama
// does not ask for.
TEST_F(HotspotScene, PovOnAHeadsetWithoutACameraManagerAimsTheActiveCamera) {
    creator->services.platform = hotspots::HotspotPlatform::OCULUS;
    session->current_hotspot_transition_type = Hotspot_Transition_Type::ZOOM_IN_AND_OUT;
    engine::Object& device = world.create_object("Oculus_Check");
    device.set_active(false);
    auto& check = device.add_component<Oculus_Check>();
    device.set_active(true);
    Oculus_Check::ins = engine::Weak<Oculus_Check>(&check);
    engine::Object& active = world.create_object("Active Cam");
    check.active_cam = active.weak();
    auto pov = add("3", "look");
    pov->x = "100";
    pov->z = "100";
    build();
    EXPECT_NEAR(active.transform().euler_angles().y, 315.0f, 0.01f);
    EXPECT_TRUE(engine::approx_equal(active.transform().position(), {-100, 0, 100}));
}

// The mirrored case: x of "-100" is placed at +100, so the yaw is atan2(100, 100) = 45 degrees.
// The grandparent of the camera is both turned and moved, and it is also what pov_camera must
// hold.
TEST_F(HotspotScene, PovInVirtualRealityTurnsAndZoomsTheRig) {
    engine::Object& rig = world.create_object("Rig");
    engine::Object& holder = world.create_object("Holder", &rig);
    engine::Object& camera = world.create_object("Camera", &holder);
    engine::Object& managers = world.create_object("Managers");
    managers.set_active(false);
    auto& cameras = managers.add_component<CameraManager>();
    auto& views = managers.add_component<CardboardSwitcher>();
    managers.set_active(true);
    CameraManager::ins = engine::Weak<CameraManager>(&cameras);
    CardboardSwitcher::ins = engine::Weak<CardboardSwitcher>(&views);
    cameras.active_cam_transform = camera.weak();
    views.view_mode = View_Mode::VIRTUAL_REALITY;
    session->current_hotspot_transition_type = Hotspot_Transition_Type::ZOOM_IN_AND_OUT;
    auto pov = add("3", "look");
    pov->x = "-100";  // placed at (100, 0, 100): 45 degrees
    pov->z = "100";
    build();
    EXPECT_NEAR(rig.transform().euler_angles().y, 45.0f, 0.01f);
    EXPECT_TRUE(engine::approx_equal(rig.transform().position(), {100, 0, 100}));
    EXPECT_EQ(init_of(only()).pov_camera.get(), &rig);
}

}  // namespace
}  // namespace hotspot_test

namespace hotspot_test {
namespace {

// The indicator service is left as the fixture has it, so a real arrow is built. Both canvases
// exist, which makes this a test of preference: the desktop one gets the arrow and the reticle
// canvas stays empty.
TEST_F(HotspotScene, TheDefaultIndicatorIsAnArrowOnTheDesktopCanvasWhenThereIsOne) {
    engine::Object& reticle_canvas = world.create_object("Reticle Canvas");
    engine::Object& desktop_canvas = world.create_object("Windows Canvas");
    creator->reticle_canvas = reticle_canvas.weak();
    creator->windows_indicator_canvas = desktop_canvas.weak();
    add("6", "guide");
    build();
    ASSERT_EQ(desktop_canvas.child_count(), 1);
    EXPECT_EQ(reticle_canvas.child_count(), 0);
    EXPECT_NE(desktop_canvas.child(0)->get_component<hotspots::OffScreenIndicator>(), nullptr);
    EXPECT_EQ(only().off_screen_indicator_canvas.get(), &desktop_canvas);
    creator->Destroy_Hotspots();
    world.run_frame(0.016f);
    EXPECT_EQ(desktop_canvas.child_count(), 0);
}

TEST_F(HotspotScene, TopBarSizesByKind) {
    auto image = add("97", "img");
    image->popup_text = "[315, 560]";
    auto video = add("98", "vid");
    video->popup_text = R"(<iframe width="640" height="360" src="media/video/3?show_controls=0">)";
    add("13", "quiz")->popup_text = "a|b|420";
    build();
    auto all = built();
    ASSERT_EQ(all.size(), 3u);
    // Image text gives height, then width: 560 + 30 = 590. A video takes the width from the
    // iframe: 640 + 20 = 660. A question uses its third field unchanged: 420.
    const float widths[] = {590.0f, 660.0f, 420.0f};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(all[i]->title);
        EXPECT_EQ(all[i]->top_bar_transform->rect_size().x, widths[i]);
        EXPECT_EQ(all[i]->top_bar_transform->rect_size().y, 50.0f);
        EXPECT_TRUE(engine::approx_equal(all[i]->top_bar_collider->size, {widths[i], 50, 5}));
    }
    // The bar hangs below the background of its own kind, a different object for each of the
    // three.
    EXPECT_EQ(all[0]->top_bar_transform->object().parent(), &all[0]->image_gallery_bg->object());
    EXPECT_EQ(all[1]->top_bar_transform->object().parent(), &all[1]->video_plane_bg->object());
    EXPECT_EQ(all[2]->top_bar_transform->object().parent(), &all[2]->question_panel_bg->object());
}

}  // namespace
}  // namespace hotspot_test
