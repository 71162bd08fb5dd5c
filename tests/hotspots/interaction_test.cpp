// Hotspot interaction on a stepped clock: the title's hover timers by style
// and input path, the gaze open, Open_Popup by kind, the close and its 0.5 s
// window, the media pause and resume, spatial audio, the web content's safety
// and bounds, the top bar's geometry, and the re-entrancy faults.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "base/log.h"
#include "core/input/Oculus_Check.h"
#include "engine/animator.h"
#include "hotspots/HoverOutExpandedHS.h"
#include "interaction_fixture.h"

namespace hotspot_test {
namespace {

// True when the state turns up anywhere in the animator's played list, so an animation that has
// since given way to another still counts. Where a test needs the state showing now, it reads
// current_state() instead. A weak reference whose animator is gone gives false rather than a
// crash.
bool played(const engine::Weak<engine::Animator>& a, const std::string& state) {
    if (!a) return false;
    for (const auto& s : a->played())
        if (s == state) return true;
    return false;
}

// ---- Title ----

class Title : public InteractionScene {};

// Walks one title through both timers with steps that land on either side of each deadline: 0.03 s
// and 0.06 s around the texts at 0.05 s, then 0.1 s and 0.2 s around the switch-off at 0.15 s.
// Changing a step length can carry it over the deadline it is meant to stop short of.
TEST_F(Title, HoverGrowsAtOnceAndTheTimersFollow) {
    Generic_Hotspot& hs = build_one("2", "Hall");
    auto& act = hfai(hs);
    // A known title size makes the collider check exact: 500 by 80 from the rect, plus a depth of
    // 60 that does not come from it.
    hs.expanded_hotspot_bg->object().get_component<engine::RectTransform>()->set_size({500, 80});
    // The text starts disabled, so finding it enabled later proves that the hover's timer did it
    // and not the set-up.
    hs.expanded_title_txt->set_enabled(false);
    act.On_Hovering();
    EXPECT_TRUE(act.title_expanded);
    EXPECT_TRUE(hs.expanded_title->object().active_self());
    EXPECT_TRUE(played(hs.expanded_hotspot_bg_animator, "Grow"));
    EXPECT_FALSE(hs.hotspot_icon->enabled());
    EXPECT_TRUE(hs.hover_out_expanded_HS->collider->enabled());
    step(0.03f);
    EXPECT_FALSE(hs.expanded_title_txt->enabled());  // texts at 0.05 s
    step(0.03f);
    EXPECT_TRUE(hs.expanded_title_txt->enabled());
    // The hover-out collider is the title's rect as drawn, from the start.
    EXPECT_EQ(hs.hover_out_expanded_HS->collider->size, (engine::Vec3{500, 80, 60}));
    step(0.06f);
    EXPECT_EQ(hs.hover_out_expanded_HS->collider->size, (engine::Vec3{500, 80, 60}));

    // The flag and the Shrink animation change in the call itself, while the object stays active
    // until the timer so that the animation can be seen. The icon and its background are checked
    // only after that.
    act.Shrink_Title();
    EXPECT_FALSE(act.title_expanded);
    EXPECT_EQ(hs.expanded_hotspot_bg_animator->current_state(), "Shrink");
    step(0.1f);
    EXPECT_TRUE(hs.expanded_hotspot_bg->object().active_self());  // off at 0.15 s
    step(0.1f);
    EXPECT_FALSE(hs.expanded_hotspot_bg->object().active_self());
    EXPECT_FALSE(hs.expanded_title_txt->enabled());
    EXPECT_TRUE(hs.hotspot_icon->enabled());
    EXPECT_TRUE(hs.hotspot_bg->enabled());
}

// A transition's title is hit where it is drawn too: its hover-out collider
// is the title's rect, and no delayed resize is scheduled for it.
TEST_F(Title, TransitionHoverOutColliderIsTheDrawnTitle) {
    Generic_Hotspot& hs = build_one("1", "Door");
    hfai(hs).On_Hovering();
    const engine::Vec2 title = hs.expanded_title->rect_size();
    EXPECT_EQ(hs.hover_out_expanded_HS->collider->size, (engine::Vec3{title.x, title.y, 60}));
    // 0.3 s is well past the title's timers, so a late resize would show up as a changed size in
    // the next check.
    step(0.3f);
    EXPECT_EQ(hs.hover_out_expanded_HS->collider->size, (engine::Vec3{title.x, title.y, 60}));
    EXPECT_FALSE(hfai(hs).r);
}

// Each row gets its own hotspot, hovers it by one input path, then hovers out. The styles must be
// in the records before build(), because style 1 grows its title at set-up. That is why the rows
// are walked twice, with n counting T0 to T7 in the same order both times.
TEST_F(Title, StyleAndPathTable) {
    enum class Path { Gaze, Controller, Mouse };
    struct Row {
        const char* style;
        Path path;
        bool polygon;
        bool expanded;  // after the hover
    } rows[] = {
        {"2", Path::Gaze, false, false}, {"2", Path::Controller, false, false}, {"2", Path::Mouse, false, false},
        {"0", Path::Gaze, false, true},  {"0", Path::Controller, false, true},  {"0", Path::Mouse, false, true},
        {"1", Path::Gaze, false, true},  // grown at set-up, hovering leaves it
        {"0", Path::Gaze, true, false},  // polygon titles never grow on hover
    };
    int n = 0;
    for (const Row& row : rows) {
        const std::string title = "T" + std::to_string(n++);
        auto r = add_kind("2", title);
        r->hotspot_style = row.style;
    }
    build();
    engine::Object& check = world.create_object("Oculus_Check");
    check.set_active(false);
    // One Oculus_Check serves every row. With use_gaze off, whether its object is active is what
    // marks a row as a controller row, so it starts inactive and is switched again for each row.
    auto& oculus = check.add_component<Oculus_Check>();
    oculus.use_gaze = false;
    n = 0;
    for (const Row& row : rows) {
        Generic_Hotspot& hs = get("T" + std::to_string(n++));
        SCOPED_TRACE(std::string(hs.title) + " style " + row.style);
        // The polygon is set on the built hotspot, so here it affects only the hover logic and no
        // mesh is made for it.
        if (row.polygon) hs.polygon = "0,0|1,1";
        check.set_active(row.path == Path::Controller);
        if (row.path == Path::Gaze) hfai(hs).On_Hovering();
        if (row.path == Path::Controller) hfai(hs).Oculus_Go_Hover();
        if (row.path == Path::Mouse) hfai(hs).Mouse_Enter();
        EXPECT_EQ(hfai(hs).title_expanded, row.expanded);
        // Style 1 never shrinks on a hover-out; the controller's hover-out
        // shrinks whatever was there.
        hfai(hs).Shrink_Title();
        if (row.path == Path::Controller) hfai(hs).Oculus_Go_Hover_Out();
        // For the style 1 row, hovered by gaze, this expects true: Shrink_Title leaves the title
        // grown. Every other row expects false, either because the title shrank or because it
        // never grew.
        EXPECT_EQ(hfai(hs).title_expanded, std::string(row.style) == "1" && row.path != Path::Controller);
    }
}

// The pending shrink would fire at 0.2 s. Stepping 0.3 s shows that it was really cancelled, and
// that the title grown by Mouse_Enter is not taken down behind the pointer.
TEST_F(Title, MouseEnterCancelsAPendingShrink) {
    Generic_Hotspot& hs = build_one("2", "Hall");
    auto& act = hfai(hs);
    act.invoke("Shrink_Title", 0.2f);
    act.Mouse_Enter();
    EXPECT_FALSE(act.is_invoking("Shrink_Title"));
    step(0.3f);
    EXPECT_TRUE(act.title_expanded);
}

// ---- Gaze open ----

class Gaze : public InteractionScene {};

// The hover only arms the reticle with Open_Popup; the open itself comes when the fill completes,
// which the 1.3 s step covers. The test then follows the pop-up's text into the page handed to the
// web view.
TEST_F(Gaze, ClosedInfoOpensAfterTheFillAndASecondGazeDoesNothing) {
    auto r = add_kind("2", "Hall");
    r->popup_text = "<p style=\"color:#000000;\">Welcome to the <b>hall</b></p>";
    build();
    Generic_Hotspot& hs = get("Hall");
    // The page size is the hotspot's size divided by 1260, so 630 by 420 must arrive as 0.5 by
    // 0.3333.
    hs.width = 630;
    hs.height = 420;
    hfai(hs).On_Hovering();
    EXPECT_TRUE(hfai(hs).title_expanded);
    EXPECT_TRUE(reticle->callback_delegate.is(hfai(hs), &Hotspot_Func_And_Interaction::Open_Popup));
    step(1.3f);
    EXPECT_EQ(hs.hotspot_status, Hotspot_Status::OPEN);
    EXPECT_TRUE(hs.hotspot_open);
    EXPECT_FALSE(hs.hotspot_icon->object().active_self());
    ASSERT_EQ(web_calls.size(), 1u);
    const auto& page = web_calls[0].content;
    EXPECT_EQ(page.kind, hotspots::WebContent::Kind::Html);
    // The black text colour is stripped from the page while the rest of the markup survives, as
    // the next check on the bold tag shows.
    EXPECT_EQ(page.text.find("color:#000000;"), std::string::npos);
    EXPECT_NE(page.text.find("Welcome to the <b>hall</b>"), std::string::npos);
    // rfind with position 0 can match only at the very start, so this is a starts-with test: the
    // page must begin with the first six characters of html_prefix.
    EXPECT_EQ(page.text.rfind(hs.html_prefix.substr(0, 6), 0), 0u);
    EXPECT_FLOAT_EQ(page.w, 0.5f);
    EXPECT_FLOAT_EQ(page.h, 420.0f / 1260.0f);
    EXPECT_TRUE(hs.popup_top_bar_bg->object().active_self());
    EXPECT_TRUE(hfai(hs).browser_initiazlied);
    EXPECT_TRUE(played(hs.webview_panel_anim, "Grow"));

    // Emptied by hand first, so that a callback armed by the second hover could not be mistaken
    // for the one left from the first.
    reticle->callback_delegate.clear();
    hfai(hs).On_Hovering();
    EXPECT_TRUE(reticle->callback_delegate.empty());
    EXPECT_EQ(web_calls.size(), 1u);
}

// The reticle holds a single callback. A hover must not replace one that is already there, yet
// Off_Hovering empties the slot even though this hotspot did not fill it.
TEST_F(Gaze, ArmsOnlyWhenTheReticleIsFree) {
    Generic_Hotspot& hs = build_one("2", "Hall");
    Callback_Delegate other = Callback_Delegate::unbound([] {});
    reticle->callback_delegate = other;
    hfai(hs).On_Hovering();
    EXPECT_TRUE(reticle->callback_delegate == other);
    EXPECT_TRUE(hfai(hs).title_expanded);  // the title grows all the same
    hfai(hs).Off_Hovering();
    EXPECT_TRUE(reticle->callback_delegate.empty());
}

// ---- Open_Popup by kind ----

class Open : public InteractionScene {};

// Opens one hotspot of each kind and checks the status, visibility, top bar, first analytics event
// and requirement. Kind 9 stands apart: it records the open and meets its requirement but stays
// CLOSED and visible. Kinds 13 and 30 open with a top bar yet leave the requirement unmet.
TEST_F(Open, ByKindTable) {
    struct Row {
        const char* code;
        Hotspot_Status status;  // after the open
        bool hidden;            // hotspot_open, icon hidden
        bool top_bar;           // the pop-up's top bar shows
        const char* action;     // the open's analytics event
        bool met;               // the requirement is marked met
    } rows[] = {
        {"22", Hotspot_Status::OPEN, true, true, "OPEN_HOTSPOT", true},
        {"97", Hotspot_Status::OPEN, true, true, "OPEN_HOTSPOT", true},
        {"101", Hotspot_Status::OPEN, true, false, "OPEN_HOTSPOT", true},
        {"98", Hotspot_Status::OPEN, true, true, "OPEN_HOTSPOT", true},
        {"13", Hotspot_Status::OPEN, true, true, "OPEN_HOTSPOT", false},
        {"1", Hotspot_Status::OPEN, true, false, "OPEN_HOTSPOT", false},
        {"12", Hotspot_Status::OPEN, true, false, "OPEN_HOTSPOT", false},
        {"9", Hotspot_Status::CLOSED, false, false, "OPEN_HOTSPOT", true},
        {"30", Hotspot_Status::OPEN, true, true, "FINISH_HOTSPOT", false},
    };
    for (const Row& row : rows) {
        auto r = add_kind(row.code, std::string("K") + row.code);
        // Every row is required, so a false in the met column means that the open left the
        // requirement unmet, not that there was none.
        r->required = "1";
        r->target_media_id = "0";  // the transition goes nowhere
        if (std::string(row.code) == "13") r->popup_text = "Which?|1|600";
    }
    build();
    for (const Row& row : rows) {
        Generic_Hotspot& hs = get(std::string("K") + row.code);
        SCOPED_TRACE(row.code);
        // Cleared for each row so that actions[0] is the first event of this open and not one left
        // by the row before.
        actions.clear();
        hfai(hs).Open_Popup();
        EXPECT_EQ(hs.hotspot_status, row.status);
        EXPECT_EQ(hs.hotspot_open, row.hidden);
        EXPECT_EQ(hs.popup_top_bar_bg->object().active_self(), row.top_bar);
        ASSERT_FALSE(actions.empty());
        EXPECT_EQ(actions[0], std::string(row.action) + " ID " + std::to_string(hs.hotspot_id));
        EXPECT_EQ(hs.required->requierement_met, row.met);
    }
    Generic_Hotspot& image = get("K97");
    EXPECT_TRUE(image.image_gallery_bg->object().active_self());
    EXPECT_TRUE(played(image.gallery_panel_anim, "Grow"));
    // Kind 101 opens too but must not play the gallery's Grow, unlike kind 97 above.
    EXPECT_FALSE(played(get("K101").gallery_panel_anim, "Grow"));
    Generic_Hotspot& video = get("K98");
    EXPECT_TRUE(video.video_plane_bg->object().active_self());
    EXPECT_TRUE(played(video.video_panel_anim, "Grow"));
    EXPECT_EQ(count("show_question K13"), 1);
    EXPECT_TRUE(played(get("K22").info_22_panel_anim, "Grow"));
    EXPECT_EQ(count("play_scene_video"), 0);  // a click, not an open, plays the scene video
    EXPECT_EQ(world.active_scene(), -1);
    step(0.1f);  // FINISH asked for the lobby; no scene 0 is registered in this world
}

// An open on a hotspot that is already OPEN still records its event and puts the top bar back, but
// changes nothing else. The reset is delayed: the bar is still at 5, 7 right after the call and
// back at zero by 0.15 s.
TEST_F(Open, RefusedOpenRecordsAndResetsTheTopBarOnly) {
    Generic_Hotspot& hs = build_one("22", "Note");
    auto& act = hfai(hs);
    act.Open_Popup();
    // Moves the bar off its origin so that the later reset has something visible to undo.
    hs.top_bar_transform->set_anchored_position_3d({5, 7, 0});
    actions.clear();
    act.Open_Popup();
    EXPECT_EQ(actions, std::vector<std::string>{"OPEN_HOTSPOT ID " + std::to_string(hs.hotspot_id)});
    EXPECT_EQ(hs.top_bar_transform->anchored_position_3d(), (engine::Vec3{5, 7, 0}));
    step(0.15f);
    EXPECT_EQ(hs.top_bar_transform->anchored_position_3d(), (engine::Vec3{0, 0, 0}));
    EXPECT_EQ(hs.hotspot_status, Hotspot_Status::OPEN);
}

// An answered question is refused only when multiple answers are not allowed: "0" shows the
// already-answered pop-up and "1" shows the question panel. Both rounds build in the same world,
// so the titles Q0 and Q1 must differ for get() to find the right hotspot.
TEST_F(Open, QuestionAlreadyAnswered) {
    for (const char* multiple_allowed : {"0", "1"}) {
        SCOPED_TRACE(multiple_allowed);
        auto r = add_kind("13", std::string("Q") + multiple_allowed);
        r->popup_text = "Which?|1|600";
        build();
        Generic_Hotspot& hs = get(std::string("Q") + multiple_allowed);
        answered = true;
        multiple = multiple_allowed;
        hfai(hs).Open_Popup();
        const bool blocked = std::string(multiple_allowed) == "0";
        EXPECT_EQ(hs.already_answered_popup->active_self(), blocked);
        EXPECT_EQ(hs.question_popup_panel->object().active_self(), !blocked);
        if (blocked) {
            // Dismissed, the hotspot comes back rather than staying hidden.
            hfai(hs).Close_Already_Answered_Popup();
            EXPECT_FALSE(hs.already_answered_popup->active_self());
            EXPECT_EQ(hs.hotspot_status, Hotspot_Status::CLOSED);
            EXPECT_FALSE(hs.hotspot_open);
            EXPECT_TRUE(hs.my_collider->enabled());
        }
    }
}

// Of two auto-open hotspots, the one without a fade-in opens during build() and the one with
// fade_in_start waits for Fade_In. Once that has opened and been closed, even a direct Open_Popup
// is refused.
TEST_F(Open, FadeInAutoOpenOpensOnceAndThenRefuses) {
    auto at_setup = add_kind("22", "Now");
    at_setup->auto_open = "1";
    auto later = add_kind("22", "Later");
    later->auto_open = "1";
    later->fade_in_start = "2.5";
    build();
    EXPECT_EQ(get("Now").hotspot_status, Hotspot_Status::OPEN);
    Generic_Hotspot& hs = get("Later");
    EXPECT_EQ(hs.hotspot_status, Hotspot_Status::CLOSED);
    hs.Fade_In();
    EXPECT_EQ(hs.hotspot_status, Hotspot_Status::OPEN);
    hfai(hs).Close_Popup();
    // Waits out the 0.5 s close window, so the refusal below is judged on a fully closed hotspot
    // and not on one still closing.
    step(0.6f);
    // The capture starts here so that only the log of the refused open can satisfy the check.
    base::LogCapture capture;
    hfai(hs).Open_Popup();
    EXPECT_TRUE(capture.contains("return"));
    EXPECT_EQ(hs.hotspot_status, Hotspot_Status::CLOSED);
}

// ---- Close ----

class Close : public InteractionScene {};

// A close has two halves. The status and the Shrink animation change at once; the event, the
// video's close, the return of the hotspot and the reset of the message label wait until 0.5 s.
// The steps read the state at 0.4 s and again at 0.6 s.
TEST_F(Close, TheSequence) {
    Generic_Hotspot& hs = build_one("98", "Film");
    hs.hotspot_style = "1";
    auto& act = hfai(hs);
    act.Open_Popup();
    actions.clear();
    act.Close_Popup();
    EXPECT_EQ(hs.hotspot_status, Hotspot_Status::CLOSED);  // at once
    EXPECT_EQ(hs.video_panel_anim->current_state(), "Shrink");
    // Status and hotspot_open disagree during the window: the hotspot counts as CLOSED while its
    // icon is still held back. Code that asks whether the pop-up has gone must not rely on the
    // status alone.
    EXPECT_TRUE(hs.hotspot_open);
    step(0.4f);
    EXPECT_TRUE(actions.empty());
    EXPECT_TRUE(hs.hotspot_open);
    step(0.2f);
    EXPECT_EQ(actions, std::vector<std::string>{"CLOSE_HOTSPOT ID " + std::to_string(hs.hotspot_id)});
    EXPECT_FALSE(hs.hotspot_open);
    EXPECT_TRUE(hs.my_collider->enabled());
    EXPECT_TRUE(act.title_expanded);  // style 1 video regrows its title
    EXPECT_EQ(count("close_video Film"), 1);
    EXPECT_FALSE(hs.popup_top_bar_bg->object().active_self());
    EXPECT_EQ(hs.message_popup_label->text, "Error Message: ");
}

// The close at 0 s leaves its second half due at 0.5 s, and the reopen comes at 0.2 s. Unless the
// reopen cancels that second half, it would hide the pop-up under a status of OPEN. The 1.0 s step
// runs to 1.2 s, well past the moment it was due.
TEST_F(Close, ReopenInsideTheWindowKeepsThePopupUp) {
    Generic_Hotspot& hs = build_one("22", "Note");
    auto& act = hfai(hs);
    act.Open_Popup();
    act.Close_Popup();
    step(0.2f);
    act.Open_Popup();  // a fade-in, a resume or a controller message
    EXPECT_EQ(hs.hotspot_status, Hotspot_Status::OPEN);
    step(1.0f);
    EXPECT_EQ(hs.hotspot_status, Hotspot_Status::OPEN);
    EXPECT_TRUE(hs.hotspot_open);
    EXPECT_TRUE(hs.info_22_panel_bg->object().active_self());
    act.Close_Popup();  // and it still closes normally
    step(0.6f);
    EXPECT_FALSE(hs.hotspot_open);
    EXPECT_FALSE(hs.info_22_panel_bg->object().active_self());
}

// Guards against a loop: closing the hotspot resumes the scene media, the resume offers the
// automatic open again, and that open would pause the media once more. The viewer's close has to
// outlast every such offer until Reset_Closed_By_Viewer is called.
TEST_F(Close, AnAutoOpenPausingHotspotOnceClosedStaysClosed) {
    video_playing = true;
    auto r = add_kind("22", "Intro");
    r->auto_open = "1";
    r->pause_other_media = "1";
    build();
    Generic_Hotspot& hs = get("Intro");
    auto& act = hfai(hs);
    ASSERT_EQ(hs.hotspot_status, Hotspot_Status::OPEN);
    step(1.1f);
    EXPECT_EQ(count("auto_paused"), 1);
    // The scene media's resume runs the dynamic hotspots' resume, which
    // offers the hotspot its automatic open again.
    creator->services.player.resume_sphere_media = [&] {
        log.push_back("resume_sphere");
        act.Auto_Open();
    };
    act.Close_Popup();
    step(0.6f);
    // Proves that the resume, and with it the repeated Auto_Open, really ran; without it the
    // CLOSED check below could pass for nothing.
    EXPECT_EQ(count("resume_sphere"), 1);
    EXPECT_EQ(hs.hotspot_status, Hotspot_Status::CLOSED);
    EXPECT_FALSE(hs.hotspot_open);
    EXPECT_TRUE(hs.my_collider->enabled());
    act.Auto_Open();  // a later resume while the video plays on
    step(1.5f);
    EXPECT_EQ(hs.hotspot_status, Hotspot_Status::CLOSED);
    // Still one: the refused open did not pause the scene media a second time.
    EXPECT_EQ(count("auto_paused"), 1);
    act.Reset_Closed_By_Viewer();  // the video played again from its start
    act.Auto_Open();
    EXPECT_EQ(hs.hotspot_status, Hotspot_Status::OPEN);
}

// ---- Media ----

class Media : public InteractionScene {};

// Follows a playing sound through two pausing hotspots. Each open must stop it and each close must
// start it again, while a film whose own pop-up is closing must not be started by that same close.
TEST_F(Media, PauseAndResumeAcrossKinds) {
    add_media(3, "http://x/media/music.mp3");
    // The file is written before build() so that the music hotspot finds its media when it is set
    // up; the 0.2 s step after it gives the load time to finish.
    write_file("music.mp3");
    add_kind("8", "Music")->popup_text = "3";
    auto film = add_kind("98", "Film");
    film->pause_other_media = "1";
    auto info = add_kind("22", "Note");
    info->pause_other_media = "1";
    build();
    step(0.2f);
    Generic_Hotspot& music = get("Music");
    ASSERT_TRUE(music.audio_source_3D);
    creator->pausable_media.push_back(engine::Weak<Generic_Hotspot>(music));
    hfai(music).Open_Popup();  // background audio joins the resume list
    auto* source = static_cast<FakeSource*>(music.audio_source_3D.get());
    // Set by hand so that there is something to pause. The cast above relies on the fixture
    // supplying a FakeSource for every loaded sound.
    source->playing = true;

    Generic_Hotspot& film_hs = get("Film");
    log.clear();
    hfai(film_hs).Open_Popup();
    EXPECT_FALSE(source->playing);
    EXPECT_EQ(count("pause_sphere"), 1);
    // The two entries are the music, which joined when it was opened, and the film that has just
    // opened.
    ASSERT_EQ(creator->media_to_resume.size(), 2u);
    hfai(film_hs).Close_Popup();
    step(0.6f);
    EXPECT_TRUE(source->playing);                    // resumed with the close
    EXPECT_EQ(creator->media_to_resume.size(), 1u);  // the film left the list, the music stays
    // The film's own close takes it off the list before the media are resumed, so no play request
    // is made for a video whose pop-up is going away.
    EXPECT_EQ(count("play_video Film"), 0);

    log.clear();
    Generic_Hotspot& note = get("Note");
    hfai(note).Open_Popup();
    EXPECT_EQ(count("pause_sphere"), 1);
    EXPECT_EQ(count("pause_video Film"), 1);  // the film is pausable media now
    hfai(note).Close_Popup();
    step(0.6f);
    EXPECT_TRUE(source->playing);
}

// A play starts 1 s after its open. Opens at 0 s and 0.5 s must give a single play at 1.5 s,
// because the second open replaces the first one's timer. The next play comes at 3.5 s, which is
// 0.5 plus the 3 s clip, not 3 s after the first play. The tolerance of 0.06 s allows for the
// clock's steps.
TEST_F(Media, SpatialAudioTogglesAndAReopenWithinASecondPlaysOnce) {
    Generic_Hotspot& hs = build_one("9", "Bird");
    auto source = std::make_unique<FakeSource>();
    source->world = &world;
    source->clip = std::make_shared<hotspots::AudioClip>();
    // The raw pointer is taken before the move. It stays valid because the hotspot owns the source
    // from then on and is not destroyed during the test.
    FakeSource* bird = source.get();
    hs.audio_source_3D = std::move(source);
    hs.audio_clip = std::make_shared<hotspots::AudioClip>();
    hs.audio_clip->length = 3.0f;
    hs.is_looping = "1";
    auto& act = hfai(hs);

    act.Open_Popup();
    step(0.5f);
    act.Open_Popup();  // not yet playing: the first play is replaced, not doubled
    step(1.2f);
    ASSERT_EQ(bird->plays.size(), 1u);
    EXPECT_NEAR(bird->plays[0], 1.5f, 0.06f);
    step(2.0f);  // the repeat: one clip length after the second open
    ASSERT_EQ(bird->plays.size(), 2u);
    EXPECT_NEAR(bird->plays[1], 3.5f, 0.06f);
    EXPECT_EQ(hs.hotspot_status, Hotspot_Status::CLOSED);
    EXPECT_TRUE(hs.hotspot_icon->object().active_self());

    act.Open_Popup();  // playing: stops and cancels the repeats
    EXPECT_FALSE(bird->playing);
    // 8 s is more than two clip lengths, so a repeat that had escaped the cancel would be heard
    // here.
    step(8.0f);
    EXPECT_EQ(bird->plays.size(), 2u);
    EXPECT_FALSE(act.is_invoking_any());
}

// ---- Web content ----

class Web : public InteractionScene {};

// Only http and https addresses load, whatever the case of the scheme. The others make no web call
// at all, yet the hotspot still ends up OPEN.
TEST_F(Web, AddressesOtherThanHttpDoNothing) {
    struct Row {
        const char* address;
        bool loads;
    } rows[] = {
        {"https://example.org/page", true}, {"HTTP://example.org/", true}, {"", false},
        {"javascript:alert(1)", false},     {"file:///etc/passwd", false}, {"data:text/html,<b>x</b>", false},
    };
    int n = 0;
    for (const Row& row : rows) add_kind("5", "U" + std::to_string(n++))->popup_text = row.address;
    build();
    n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.address);
        web_calls.clear();
        Generic_Hotspot& hs = get("U" + std::to_string(n++));
        hfai(hs).Open_Popup();
        ASSERT_EQ(web_calls.size(), row.loads ? 1u : 0u);
        if (row.loads) {
            EXPECT_EQ(web_calls[0].content.kind, hotspots::WebContent::Kind::Address);
            // These are 1000 / 1260 and 800 / 1260. A web address gets this fixed size and does
            // not follow the hotspot's width, which is checked to be 1920 below.
            EXPECT_FLOAT_EQ(web_calls[0].content.w, 0.7936508f);
            EXPECT_FLOAT_EQ(web_calls[0].content.h, 0.63492066f);
        }
        EXPECT_EQ(hs.width, 1920);
        EXPECT_EQ(hs.hotspot_status, Hotspot_Status::OPEN);
    }
}

// The local name is what follows the first "-" in the address, with .h5p turned into .html, looked
// up under media/. So 1234-sub/quiz.h5p gives sub/quiz.html. Where the host has a "-" of its own,
// the name starts inside the host and matches no file, so it is refused.
TEST_F(Web, H5PLocalPathTable) {
    const std::string media = folder.path() + "/media/";
    std::ofstream(media + "quiz.html") << "<html></html>";
    std::filesystem::create_directories(media + "sub");
    std::ofstream(media + "sub/quiz.html") << "<html></html>";
    std::filesystem::create_directories(folder.path() + "/outside");
    // This file really exists, so the rows that point at it are refused for where it lies and not
    // because nothing is there.
    std::ofstream(folder.path() + "/outside/evil.html") << "x";
    // The link itself sits in media/ while its target does not, so the row passes only if the path
    // is judged after links are followed.
    std::filesystem::create_symlink(folder.path() + "/outside/evil.html", media + "link.html");
    struct Row {
        const char* url;
        const char* expected;  // under media/, or nullptr: refused
    } rows[] = {
        {"1234-link.h5p", nullptr},  // a link out of the folder
        {"1234-quiz.h5p", "quiz.html"},
        {"https://cdn.example/s/1234-quiz.h5p", "quiz.html"},
        {"1234-sub/quiz.h5p", "sub/quiz.html"},
        {"https://my-cdn.example/s/1234-quiz.h5p", nullptr},  // the host's "-" wins
        {"1234-../outside/evil.h5p", nullptr},
        {"1234-../../../../etc/passwd", nullptr},
        {"1234-sub", nullptr},  // a folder
        {"1234-", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        auto path = Hotspot_Func_And_Interaction::H5P_Local_Path(folder.path(), row.url);
        if (row.expected) {
            // An assertion and not an expectation, because value() on the next line needs a path
            // that was accepted.
            ASSERT_TRUE(path.ok()) << path.error().describe();
            EXPECT_EQ(path.value(), media + row.expected);
        } else {
            EXPECT_FALSE(path.ok());
        }
    }
}

// The size is read from a style that has both a width and a height part and ends in ;"> exactly.
// Text before the style, as in the iframe row, does not matter. A part that is present but not a
// number gives 0 and the call still succeeds, so a caller can receive a width of 0.
TEST_F(Web, H5PSizeTable) {
    struct Row {
        const char* snippet;
        bool ok;
        int w, h;
    } rows[] = {
        {"<div style=\"width: 800px; height: 600px;\">", true, 800, 600},
        {"<iframe src=\"x\" style=\"width:1024px;height:768px;\"></iframe>", true, 1024, 768},
        {"<div style=\"width: 800px; height: 600px\">", false, 0, 0},  // no ;">
        {"<div style=\"width: 800px;\">", false, 0, 0},                // one part
        {"", false, 0, 0},
        {"<div style=\"width: abc; height: 600px;\">", true, 0, 600},  // an unreadable part stays
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.snippet);
        auto size = Hotspot_Func_And_Interaction::H5P_Size(row.snippet);
        ASSERT_EQ(size.ok(), row.ok);
        if (row.ok) {
            EXPECT_EQ(size.value(), (std::pair<int, int>{row.w, row.h}));
        }
    }
}

// Covers the four ways a kind 14 open can go: a good page, a file that is not there, a path that
// leaves media/, and a size that cannot be read. The two path failures report error 15 and stay
// open; the unreadable size is logged and closes the hotspot again.
TEST_F(Web, H5POpensItsPageOrShowsErrorFifteen) {
    std::ofstream(folder.path() + "/media/quiz.html") << "<html></html>";
    std::filesystem::create_directories(folder.path() + "/outside");
    std::ofstream(folder.path() + "/outside/evil.html") << "x";
    auto good = add_kind("14", "Quiz");
    good->download_url = "https://cdn.example/s/1234-quiz.h5p";
    good->popup_text = "<div style=\"width: 800px; height: 600px;\">";
    auto missing = add_kind("14", "Gone");
    missing->download_url = "1234-gone.h5p";
    auto escape = add_kind("14", "Escape");
    escape->download_url = "1234-../outside/evil.h5p";
    auto bad_size = add_kind("14", "BadSize");
    bad_size->download_url = "1234-quiz.h5p";
    bad_size->popup_text = "<div style=\"width: 800px\">";
    build();

    Generic_Hotspot& quiz = get("Quiz");
    hfai(quiz).Open_Popup();
    ASSERT_EQ(web_calls.size(), 1u);
    EXPECT_EQ(web_calls[0].content.kind, hotspots::WebContent::Kind::File);
    EXPECT_EQ(web_calls[0].content.text, "file:///" + folder.path() + "/media/quiz.html");
    // The 800 and 600 come from the snippet in popup_text, not from the hotspot's own width and
    // height, and are scaled by the same 1260 as other pages.
    EXPECT_FLOAT_EQ(web_calls[0].content.w, 800.0f / 1260.0f);
    EXPECT_FLOAT_EQ(web_calls[0].content.h, 600.0f / 1260.0f);
    EXPECT_TRUE(errors.empty());

    for (const char* title : {"Gone", "Escape"}) {
        SCOPED_TRACE(title);
        errors.clear();
        web_calls.clear();
        Generic_Hotspot& hs = get(title);
        hfai(hs).Open_Popup();
        EXPECT_EQ(errors, std::vector<std::string>{std::string(title) + ":15"});
        EXPECT_TRUE(web_calls.empty());
        EXPECT_EQ(hs.hotspot_status, Hotspot_Status::OPEN);  // the open goes on
        EXPECT_FALSE(played(hs.webview_panel_anim, "Grow"));
        // The requirement may stay unmet only if this hotspot had none: a failed page does not
        // hold back a required hotspot.
        EXPECT_TRUE(hs.required->requierement_met || !hs.required->is_required);
    }

    base::LogCapture capture;
    Generic_Hotspot& bad = get("BadSize");
    hfai(bad).Open_Popup();
    EXPECT_TRUE(capture.contains("ERROR______Start_Browser____"));
    // No page to show: it says so, and the empty panel closes instead of growing.
    EXPECT_TRUE(capture.contains("This page cannot be shown."));
    EXPECT_FALSE(played(bad.webview_panel_anim, "Grow"));
    EXPECT_FALSE(hfai(bad).browser_initiazlied);
    // The close that the failed page asks for is an ordinary one, so its 0.5 s window must pass
    // before hotspot_open falls.
    step(0.6f);
    EXPECT_EQ(bad.hotspot_status, Hotspot_Status::CLOSED);
    EXPECT_FALSE(bad.hotspot_open);
    // Both fields get the good snippet, so the retry cannot pick up the old size from either of
    // them.
    bad.popup_text = bad.h5p_size_parsing = "<div style=\"width: 800px; height: 600px;\">";
    hfai(bad).Open_Popup();  // a later open tries again
    EXPECT_TRUE(hfai(bad).browser_initiazlied);
}

// Start_Browser wraps popup_text in the page's prefix and suffix and keeps the result only when
// the view starts. Were it kept after a failed start, the next try would wrap it a second time.
TEST_F(Web, InfoPageIsStoredOnlyWhenTheViewStarts) {
    auto r = add_kind("2", "Hall");
    r->popup_text = "<p>Hi</p>";
    auto empty = add_kind("2", "Empty");
    build();
    Generic_Hotspot& hs = get("Hall");
    // Makes the fake web view refuse to start. The call is still recorded, which is why web_calls
    // holds two entries after the retry.
    web_ok = false;
    hfai(hs).Start_Browser();
    EXPECT_EQ(hs.popup_text, "<p>Hi</p>");
    EXPECT_FALSE(hfai(hs).browser_initiazlied);
    web_ok = true;
    hfai(hs).Start_Browser();
    ASSERT_EQ(web_calls.size(), 2u);
    EXPECT_EQ(web_calls[1].content.text, web_calls[0].content.text);  // wrapped once, not twice
    EXPECT_EQ(hs.popup_text, web_calls[1].content.text);
    EXPECT_TRUE(hfai(hs).browser_initiazlied);
    hfai(hs).Start_Browser();  // later opens show the same view again
    EXPECT_EQ(web_calls.size(), 2u);
    EXPECT_TRUE(hs.webview->active_self());

    Generic_Hotspot& blank = get("Empty");
    hfai(blank).Start_Browser();
    // Empty text is reported as error 16, but the page still loads with nothing between prefix and
    // suffix. The list holds this one entry, so the failed start above reported no error of its
    // own.
    EXPECT_EQ(errors, std::vector<std::string>{"Empty:16"});
    ASSERT_EQ(web_calls.size(), 3u);
    EXPECT_EQ(web_calls[2].content.text, blank.html_prefix + blank.html_sufix);
}

// The bar's size is derived from the view as it stands in the world, so the test measures the view
// itself instead of expecting fixed numbers. Afterwards it feeds Top_Bar_Setup bad vertex indices,
// which must fail without leaving markers behind.
TEST_F(Web, TopBarGeometryAndItsBoundsChecks) {
    auto r = add_kind("2", "Hall");
    r->popup_text = "<p>Hi</p>";
    build();
    Generic_Hotspot& hs = get("Hall");
    hs.width = 1260;
    hs.height = 630;
    auto& act = hfai(hs);
    act.Start_Browser();
    ASSERT_TRUE(act.browser_initiazlied);
    engine::Object* view = hs.webview->child(0);
    // The length of the view's lower edge in world units, between its two bottom corners. The bar
    // must be 6.66 times as wide.
    const float d = engine::distance(view->transform().transform_point({-0.5f, -0.5f, 0}),
                                     view->transform().transform_point({0.5f, -0.5f, 0}));
    EXPECT_NEAR(act.webview_top_bar_transform->rect_width(), d * 6.66f, 1e-4f);
    EXPECT_FLOAT_EQ(act.webview_top_bar_transform->rect_height(), 30.0f);
    EXPECT_EQ(act.webview_top_bar_transform->object().parent(), view);
    EXPECT_TRUE(act.webview_top_bar_transform->object().active_self());
    // The collider's centre is half the bar's width and half its height of 30, which puts the
    // collider over the whole bar when the rect starts at its lower left corner.
    EXPECT_NEAR(act.webview_top_bar_collider->center.x, d * 0.5f * 6.66f, 1e-4f);
    EXPECT_FLOAT_EQ(act.webview_top_bar_collider->center.y, 15.0f);
    const engine::Quat q = act.webview_top_bar_transform->transform().local_rotation();
    // Turns the quaternion into a rotation angle in degrees. A quaternion and its negative stand
    // for the same rotation, so fabs keeps the result in the range from 0 to 180.
    const float angle = 2.0f * std::acos(std::fabs(q.w)) * 180.0f / 3.14159265f;
    EXPECT_NEAR(angle, 179.36f, 0.01f);
    EXPECT_TRUE(act.cubes.empty());
    // The cubes list is empty straight away, but the marker objects are looked for only after a
    // step, which leaves time for their removal to take effect.
    step(0.05f);
    EXPECT_EQ(hs.webview->child(0)->child(0)->find_child("small_cube"), nullptr);  // markers gone

    // The pairs cover two equal indices, which would measure a length of zero, a negative index,
    // and indices that are too high in one or both places.
    struct Row {
        int v1, v2;
    } bad[] = {{0, 0}, {0, 4}, {-1, 1}, {7, 9}};
    for (const Row& row : bad) {
        SCOPED_TRACE(std::to_string(row.v1) + "," + std::to_string(row.v2));
        act.v_1 = row.v1;
        act.v_2 = row.v2;
        EXPECT_FALSE(act.Top_Bar_Setup().ok());
        EXPECT_TRUE(act.cubes.empty());
    }
}

// The gaze position is passed on unchanged, with neither axis flipped nor scaled.
TEST_F(Web, GazeClickReachesTheView) {
    Generic_Hotspot& hs = build_one("2", "Hall");
    hfai(hs).Gaze_Click({0.25f, 0.75f});
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], (engine::Vec2{0.25f, 0.75f}));
}

// ---- Lifetime ----

TEST_F(InteractionScene, DestroyingTheHotspotsStopsTheSharedSound) {
    add_kind("2", "A");
    add_kind("22", "B");
    build();
    creator->Destroy_Hotspots();
    // The count is read after a frame has run, so that destruction put off to the end of a frame
    // is included. Each of the two hotspots stops the sound once.
    world.run_frame(0.016f);
    EXPECT_EQ(stop_sounds, 2);
}

// Two routes lead to the same open: Pointer_Up on the hotspot, and OculusAction on the hover-out
// collider of a grown title. The close and the 0.6 s step between them matter, since a hotspot
// that is still OPEN would refuse the second open and the check would prove nothing.
TEST_F(InteractionScene, ClickAndControllerSendTheClickMethod) {
    add_kind("22", "Note");
    build();
    Generic_Hotspot& hs = get("Note");
    hfai(hs).Pointer_Up();
    EXPECT_EQ(hs.hotspot_status, Hotspot_Status::OPEN);
    hfai(hs).Close_Popup();
    step(0.6f);
    hfai(hs).Grow_Title();
    hs.hover_out_expanded_HS->OculusAction();
    EXPECT_EQ(hs.hotspot_status, Hotspot_Status::OPEN);
    // The open has to switch this collider off as well, or it would go on taking hits in front of
    // the pop-up.
    EXPECT_FALSE(hs.hover_out_expanded_HS->collider->enabled());
}

}  // namespace
}  // namespace hotspot_test

namespace hotspot_test {
namespace {

// The scene binding end to end: the gaze pointer enters the icon's collider,
// the reticle fills, the hotspot opens; the pointer leaving clears the fill.
TEST_F(InteractionScene, GazePointerOpensThroughTheIconCollider) {
    auto r = add_kind("22", "Note");
    r->x = "0";
    r->y = "0";
    // Three units along z puts the icon straight ahead of a camera that is created at the origin
    // and not turned, so the gaze hits it without any aiming.
    r->z = "3";
    build();
    Generic_Hotspot& hs = get("Note");
    engine::Object& cam = world.create_object("Main Camera");
    cam.set_tag("MainCamera");
    cam.add_component<engine::Camera>();
    world.gaze_pointer().enabled = true;
    // With the mouse off, the hover can only have come from the gaze pointer.
    world.mouse_pointer().enabled = false;
    world.run_frame(0.01f);
    ASSERT_EQ(world.gaze_pointer().hovered(), &hs.my_collider->object());
    EXPECT_TRUE(hfai(hs).title_expanded);
    // Uses no direct call on the hotspot: the fill, the callback and the open all have to follow
    // from the pointer resting on the collider.
    step(1.3f);
    EXPECT_EQ(hs.hotspot_status, Hotspot_Status::OPEN);
    EXPECT_FALSE(hs.my_collider->enabled());  // the open hotspot no longer takes the gaze
}

}  // namespace
}  // namespace hotspot_test

namespace hotspot_test {
namespace {

// What the controller ray sends to the collider it hits reaches the hotspot.
TEST_F(InteractionScene, ControllerMessagesToTheIconCollider) {
    Generic_Hotspot& hs = build_one("22", "Note");
    engine::Object& check = world.create_object("Oculus_Check");
    // With the check active and use_gaze off, the hover counts as the controller's, so it grows
    // the title without arming the reticle.
    check.add_component<Oculus_Check>().use_gaze = false;
    engine::Object& icon_collider = hs.my_collider->object();
    EXPECT_TRUE(icon_collider.compare_tag("Hotspot"));
    // The messages go by name to the collider's own object, not to the hotspot, so a receiver
    // there has to pass them on. Renaming one of these methods would break the route without a
    // compile error.
    icon_collider.send_message("Oculus_Go_Hover");
    EXPECT_TRUE(hfai(hs).title_expanded);
    icon_collider.send_message("Oculus_Go_Hover_Out");
    EXPECT_FALSE(hfai(hs).title_expanded);
    icon_collider.send_message("OculusAction");
    EXPECT_EQ(hs.hotspot_status, Hotspot_Status::OPEN);
    EXPECT_TRUE(reticle->callback_delegate.empty());  // no gaze fill on a controller
}

// The resume walks its lists while the media it resumes re-enter the
// creator: a video's play pauses the others and opens another hotspot,
// which appends to both lists.
TEST_F(InteractionScene, ResumeSurvivesListsChangingUnderIt) {
    for (const char* t : {"F1", "F2", "F3"}) add_kind("98", t)->pause_other_media = "1";
    build();
    Generic_Hotspot& f1 = get("F1");
    Generic_Hotspot& f2 = get("F2");
    Generic_Hotspot& f3 = get("F3");
    // F2 opens before F1, so F2 is paused media by the time F1 opens, and closing F1 is what
    // resumes it.
    hfai(f2).Open_Popup();
    hfai(f1).Open_Popup();
    int plays = 0;
    // Stands in for the video service and calls back into the creator while its resume loop is
    // still running. Iterators or references held into either list across this call could dangle
    // once the lists grow.
    creator->services.video.play_video = [&](Generic_Hotspot& hs) {
        ++plays;
        creator->Pause_Other_Media(false, &hs);
        if (hs.title == "F2") hfai(f3).Open_Popup();
    };
    hfai(f1).Close_Popup();
    step(0.6f);
    // The number of plays is left open, since the lists change during the walk. F3 opens only from
    // F2's play, so its OPEN status below proves that F2 was resumed.
    EXPECT_GE(plays, 1);
    EXPECT_EQ(f3.hotspot_status, Hotspot_Status::OPEN);
    // The close that started the resume has also run to its end, in spite of the calls made back
    // into the creator.
    EXPECT_FALSE(f1.hotspot_open);
}

}  // namespace
}  // namespace hotspot_test

namespace hotspot_test {
namespace {

// A plain hotspot is turned off piece by piece, while one with a custom mesh has only that mesh
// switched. The top bar's collider runs opposite to the rest: enabled after the turn-off, disabled
// after the turn-on.
TEST_F(InteractionScene, TurnOffAndOnNormalAndPolygon) {
    add_kind("22", "Plain");
    add_kind("22", "Poly");
    build();
    Generic_Hotspot& plain = get("Plain");
    Generic_Hotspot& poly = get("Poly");
    engine::Object& mesh = world.create_object("Polygon");
    // Setting custom_mesh is what makes this a polygon hotspot for the calls below; the record
    // itself is the same kind as the plain one.
    poly.custom_mesh = mesh.weak();

    hfai(plain).Turn_Off_Hotspot();
    EXPECT_FALSE(plain.hotspot_bg->enabled());
    EXPECT_TRUE(plain.hotspot_bg->object().active_self());  // the object stays active
    EXPECT_FALSE(plain.my_collider->enabled());
    EXPECT_FALSE(plain.expanded_title->object().active_self());
    EXPECT_FALSE(plain.hotspot_icon->object().active_self());
    EXPECT_TRUE(plain.top_bar_collider->enabled());
    hfai(plain).Turn_On_Hotspot();
    EXPECT_TRUE(plain.hotspot_bg->enabled());
    EXPECT_TRUE(plain.my_collider->enabled());
    EXPECT_TRUE(plain.hotspot_icon->object().active_self());
    EXPECT_FALSE(plain.top_bar_collider->enabled());
    EXPECT_FALSE(plain.expanded_hotspot_bg->object().active_self());

    // Its state is remembered and not assumed, since the point is that turning a polygon off
    // leaves the collider as it was.
    const bool collider_before = poly.my_collider->enabled();
    hfai(poly).Turn_Off_Hotspot();
    EXPECT_FALSE(mesh.active_self());
    EXPECT_EQ(poly.my_collider->enabled(), collider_before);  // only the polygon goes
    hfai(poly).Turn_On_Hotspot();
    EXPECT_TRUE(mesh.active_self());
}

// For kind 12 the click method goes beyond an open: it starts the scene video and takes the
// hotspot's collider away. The second half checks that closing the message pop-up restores the
// default label, so an old message cannot show up in the next one.
TEST_F(InteractionScene, StopAutoPlayClickPlaysTheSceneVideoAndMessagePopup) {
    Generic_Hotspot& hs = build_one("12", "Stop");
    hfai(hs).Pointer_Up();  // "Resume_360_Video" by name
    EXPECT_EQ(count("play_scene_video"), 1);
    EXPECT_FALSE(hs.my_collider->enabled());
    hfai(hs).Open_Message_Popup("No network");
    EXPECT_TRUE(hs.message_popup->active_self());
    EXPECT_EQ(hs.message_popup_label->text, "No network");
    hfai(hs).Close_Message_Popup();
    EXPECT_FALSE(hs.message_popup->active_self());
    EXPECT_EQ(hs.message_popup_label->text, "Error Message: ");
}

}  // namespace
}  // namespace hotspot_test
