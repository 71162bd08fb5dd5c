// The default hooks: each logs what it was asked and answers neutrally.
#include "hotspots/hotspot_services.h"

#include "hotspots/ImageGalleryControls.h"

#include "base/log.h"
#include "core/shell/AnalyticsManager.h"
#include "core/shell/Notify.h"
#include "engine/object.h"
#include "engine/rect_transform.h"
#include "engine/widgets.h"
#include "engine/world.h"
#include "hotspots/Generic_Hotspot.h"
#include "hotspots/ImageGalleryControls.h"
#include "hotspots/OffScreenIndicator.h"
#include "hotspots/QuestionHotspotControls.h"
#include "hotspots/VideoControls.h"
#include "platform/video/ffmpeg_video_player.h"

namespace hotspots {
namespace {

// Reports itself finished from the start, so a caller that polls it gets through on the first
// check, finds no clip and can read the reason from error().
class UndecodedClip : public ClipRequest {
public:
    bool finished() const override { return true; }
    std::shared_ptr<AudioClip> take_clip() override { return nullptr; }
    std::string error() const override { return "no audio decoder in this build"; }
};

// Also used by hooks whose service exists but whose hotspot lacks the needed controls, so the line
// can mean either. It goes to the debug log.
void note(const std::string& what) { base::log_debug("hotspots: " + what + " (no service wired)"); }

// Until a web view serves hosted videos: the request is logged.
class LoggedHostedPlayer : public HostedVideoPlayer {
public:
    // Only the request is recorded. The texture, the frame update and the time keep the base
    // class's behaviour, so time() stays at 0 after a Play.
    void Play(const std::string& address, int from_second) override {
        note("hosted video " + address + " from " + std::to_string(from_second));
    }
    void Stop() override {}
    void set_controller_canvas(engine::Object* /*canvas*/) override {}
};

}  // namespace

// Starts from an empty set, so every hook gets its default and the platform stays WINDOWS.
HotspotServices default_hotspot_services() {
    HotspotServices s;
    complete_services(s);
    return s;
}

// Tests each hook by itself and fills it only when empty: a caller that sets just request_clip
// keeps it and gets defaults for the rest, and a second call changes nothing. No default captures
// anything, so the filled set can be copied or outlive `s`. Hooks that need a component look it up
// when called, so one attached after this point is still found.
void complete_services(HotspotServices& s) {
    PlayerMediaSeam& p = s.player;
    if (!p.video_is_playing) p.video_is_playing = [] { return false; };
    if (!p.media_paused) p.media_paused = [] { return false; };
    if (!p.paused_by_viewer) p.paused_by_viewer = [] { return false; };
    // Zero is also what an image scene reports, so callers cannot tell the two apart by length.
    if (!p.video_length) p.video_length = [] { return 0.0f; };
    if (!p.set_scene_media_looping) p.set_scene_media_looping = [] { note("scene media looping"); };
    if (!p.pause_for_stop_auto_play) p.pause_for_stop_auto_play = [] { note("scene video stop auto play"); };
    if (!p.pause_sphere_media) p.pause_sphere_media = [] { note("Pause_Sphere_Media"); };
    if (!p.resume_sphere_media) p.resume_sphere_media = [] { note("Resume_Sphere_Media"); };
    if (!p.scene_video_paused) p.scene_video_paused = [] { return false; };
    if (!p.play_scene_video) p.play_scene_video = [] { note("scene video play"); };
    if (!p.set_auto_paused)
        p.set_auto_paused = [](bool on) { note(std::string("auto_paused ") + (on ? "on" : "off")); };
    // Logs the id and returns; the current scene stays loaded and the caller carries on.
    if (!p.load_next_scene) p.load_next_scene = [](int id) { note("Load_Next_Scene " + std::to_string(id)); };
    if (!s.fader.zoom_in) s.fader.zoom_in = [] { note("Zoom_In"); };
    // Both arguments are dropped: nothing closes, and nothing opens again after the delay.
    if (!s.fader.close_curtains) s.fader.close_curtains = [](bool, float) { note("Close_Curtains"); };
    // False tells the set-up that no view was made, so it must not count on a page surface under
    // the hotspot's `webview` object.
    if (!s.web.init)
        s.web.init = [](Generic_Hotspot& hs, const WebContent&) {
            note("web view for " + hs.name());
            return false;
        };
    if (!s.web.click) s.web.click = [](Generic_Hotspot& hs, engine::Vec2) { note("web view click on " + hs.name()); };
    // A question hotspot's own controls answer; without them it counts as
    // never answered and may be answered again.
    if (!s.question.question_already_answered)
        s.question.question_already_answered = [](Generic_Hotspot& hs) {
            const QuestionHotspotControls* controls = hs.question_hotspot_controls.get();
            return controls != nullptr && controls->question_already_answered;
        };
    if (!s.question.multiple_answering_alowed)
        s.question.multiple_answering_alowed = [](Generic_Hotspot& hs) {
            // The controls' text is passed on unchanged, so callers compare with "0" or "1" rather
            // than test a bool.
            const QuestionHotspotControls* controls = hs.question_hotspot_controls.get();
            return controls != nullptr ? controls->multiple_answering_alowed : std::string("1");
        };
    // Without controls the question is not laid out at all; the log line is the only trace.
    if (!s.question.show_question)
        s.question.show_question = [](Generic_Hotspot& hs) {
            QuestionHotspotControls* controls = hs.question_hotspot_controls.get();
            if (!controls) {
                note("question layout " + hs.name());
                return;
            }
            controls->InitLayout();
            controls->Show_Toggles();
            controls->Async_Gif_Load();
        };
    if (!s.text_height)
        s.text_height = [](const engine::Text& text, float width) { return text.preferred_height(width); };
    // Prefers the panel the gallery controls name. If there are no controls, or their panel is
    // unset or gone, the object of the hotspot's gallery background is used. With neither the
    // result is null, which callers must expect.
    if (!s.gallery.gallery_panel)
        s.gallery.gallery_panel = [](Generic_Hotspot& hs) -> engine::Object* {
            if (ImageGalleryControls* gallery = hs.image_gallery_controls.get())
                if (engine::Object* panel = gallery->gallery_panel.get()) return panel;
            engine::RectTransform* bg = hs.image_gallery_bg.get();
            return bg ? &bg->object() : nullptr;
        };
    if (!s.gallery.change_image)
        s.gallery.change_image = [](Generic_Hotspot& hs, int ignore_gif_loading) {
            // The hook carries an int but the gallery takes a bool: 0 becomes false, any other
            // value true.
            if (ImageGalleryControls* gallery = hs.image_gallery_controls.get())
                gallery->Gallery_Change_Image(ignore_gif_loading != 0);
            else
                note("gallery image of " + hs.name());
        };
    // Both arguments are ignored. The request is never null, so a caller can poll it without a
    // check and learns of the failure through the missing clip.
    if (!s.audio.request_clip)
        s.audio.request_clip = [](const std::string&, bool) -> std::unique_ptr<ClipRequest> {
            return std::make_unique<UndecodedClip>();
        };
    // Unlike the clip request, this gives null, so the caller must test the source before using
    // it.
    if (!s.audio.make_source) s.audio.make_source = []() -> std::unique_ptr<HotspotAudioSource> { return nullptr; };
    // False reports that the icon is not playing as a GIF, which leaves the caller to do without
    // it.
    if (!s.gif.register_and_play)
        s.gif.register_and_play = [](Generic_Hotspot&, const std::string& path) {
            note("GIF icon " + path);
            return false;
        };
    if (!s.indicator.show)
        s.indicator.show = [](Generic_Hotspot& hs, engine::Object* canvas) -> engine::Object* {
            // The canvas is the parent of the new object, so without one nothing is created and
            // the caller gets null.
            if (!canvas) {
                note("off-screen indicator without a canvas for " + hs.name());
                return nullptr;
            }
            // Made in the hotspot's own world as a child of the canvas, not of the hotspot.
            // Removing the hotspot's object therefore does not take the arrow along through the
            // hierarchy; the returned pointer is what the owner needs for that.
            engine::Object& made = hs.world().create_object("OffScreenIndicator", canvas);
            made.add_component<engine::RectTransform>().set_size({48.0f, 48.0f});
            // A pointer over the view, like the reticle it hangs with: it stops no pointer.
            auto& arrow = made.add_component<engine::Image>();
            arrow.raycast_target = false;
            arrow.sprite = make_indicator_arrow();
            // The target is handed over as a weak reference, so the indicator does not keep the
            // hotspot's object alive.
            made.add_component<OffScreenIndicator>().target = hs.object().weak();
            return &made;
        };
    // This and the other video actions below look for VideoControls on the hotspot's own object. A
    // hotspot without them is no error: the call is logged and nothing else happens.
    if (!s.video.pause_video)
        s.video.pause_video = [](Generic_Hotspot& hs) {
            if (auto* controls = hs.object().get_component<VideoControls>())
                controls->Pause_Video();
            else
                note("Pause_Video " + hs.name());
        };
    if (!s.video.play_video)
        s.video.play_video = [](Generic_Hotspot& hs) {
            if (auto* controls = hs.object().get_component<VideoControls>())
                controls->Play_Video();
            else
                note("Play_Video " + hs.name());
        };
    // The position is ignored, as there is no sound to place. Each call makes a new player that
    // the caller owns.
    if (!s.video.make_video_player)
        s.video.make_video_player = [](engine::Vec3) -> std::unique_ptr<platform::VideoPlayer> {
            return std::make_unique<platform::FfmpegVideoPlayer>();  // silent: no audio output wired
        };
    // Never null, so hosted videos go through the same calls as with a real player, only without a
    // picture.
    if (!s.video.make_hosted_player)
        s.video.make_hosted_player = []() -> std::unique_ptr<HostedVideoPlayer> {
            return std::make_unique<LoggedHostedPlayer>();
        };
    // Compares the setting as text: "true" alone counts, while "True", "1" or an empty setting do
    // not. A hotspot without VideoControls does not play by itself.
    if (!s.video.auto_play)
        s.video.auto_play = [](Generic_Hotspot& hs) {
            const auto* controls = hs.object().get_component<VideoControls>();
            return controls != nullptr && controls->v_t_d.auto_play == "true";
        };
    if (!s.video.resize_title_and_description)
        s.video.resize_title_and_description = [](Generic_Hotspot& hs) {
            if (auto* controls = hs.object().get_component<VideoControls>())
                controls->Resize_Title_And_Description();
            else
                note("video title resize " + hs.name());
        };
    if (!s.video.close_video_hotspot)
        s.video.close_video_hotspot = [](Generic_Hotspot& hs) {
            if (auto* controls = hs.object().get_component<VideoControls>())
                controls->Close_Video_Hotspot();
            else
                note("Close_Video_Hotspot " + hs.name());
        };
    if (!s.shell.stop_sound) s.shell.stop_sound = [] {};
    // The manager is looked up for each action, so actions logged before it exists are not sent to
    // it later. The fallback line leaves out `identifier`.
    if (!s.shell.add_action)
        s.shell.add_action = [](const std::string& action, const std::string& identifier, const std::string& id) {
            if (AnalyticsManager* analytics = AnalyticsManager::ins.get())
                analytics->Add_Action(action, identifier, id);
            else
                note("analytics " + action + " " + id);
        };
    // Calls the longer form of Add_Action with the answer added. The fallback line includes the
    // answer identifier and the answer, but again not `identifier`.
    if (!s.shell.add_answer_action)
        s.shell.add_answer_action = [](const std::string& action, const std::string& identifier,
                                       const std::string& id, const std::string& answer_identifier,
                                       const std::string& answer) {
            if (AnalyticsManager* analytics = AnalyticsManager::ins.get())
                analytics->Add_Action(action, identifier, id, answer_identifier, answer);
            else
                note("analytics " + action + " " + id + " " + answer_identifier + " " + answer);
        };
    // Without a panel the message becomes a warning, not a debug note, because it was meant for
    // the viewer. The warning names the hotspot; the panel gets the message alone.
    if (!s.shell.notify)
        s.shell.notify = [](Generic_Hotspot& hs, const std::string& message) {
            if (Notify* panel = Notify::ins.get())
                panel->Pop_The_Notification(message, Notification_Type::ERROR, 0.0f);
            else
                base::log_warning("hotspot " + hs.name() + ": " + message);
        };
    // Takes an error code where notify takes finished words, and so goes through Pop_Up_Error.
    // Without a panel the bare code is logged with the hotspot's name.
    if (!s.shell.pop_up_error)
        s.shell.pop_up_error = [](Generic_Hotspot& hs, const std::string& code) {
            // The template carries no panel of its own yet: the scene's panel shows it.
            if (Notify* panel = Notify::ins.get())
                panel->Pop_Up_Error(code, Notification_Type::ERROR, 0.0f);
            else
                base::log_warning("hotspot " + hs.name() + " error " + code);
        };
}

}  // namespace hotspots
