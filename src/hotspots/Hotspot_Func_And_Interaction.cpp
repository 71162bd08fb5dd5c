// Input, title, open and close of a hotspot. The web content and the
// transitions are in Hotspot_Web_Content.cpp and Hotspot_Transitions.cpp.
#include "hotspots/Hotspot_Func_And_Interaction.h"

#include "base/log.h"
#include "base/text.h"
#include "core/input/CardboardSwitcher.h"
#include "core/input/GazeProtocol.h"
#include "core/input/Oculus_Check.h"
#include "core/input/RotateFolower.h"
#include "engine/object.h"
#include "engine/world.h"
#include "hotspots/Generic_Hotspot.h"
#include "hotspots/Hotspot_Initializer.h"
#include "hotspots/HotspotsCreator.h"
#include "hotspots/HoverOutExpandedHS.h"
#include "hotspots/Required.h"

namespace {

// Title timings: the texts follow the background's grow, the hover-out
// collider is sized once the title's layout has settled, and the background
// goes when its shrink has played.
constexpr float kTitleTextsOn = 0.05f;
constexpr float kResizeCollider = 0.1f;
// Used for both halves of a hidden title, the background and the texts, so they go together.
constexpr float kTitleOff = 0.15f;
// How long a title waits, after the mouse left its icon, for the mouse to
// arrive on the title itself before it shrinks.
constexpr float kTitleHandOver = 0.1f;
constexpr float kCorrectTopBar = 0.1f;
constexpr float kAutoPause = 1.0f;
constexpr float kPlaySpatial = 1.0f;
constexpr float kResizeVideoTitle = 0.1f;
constexpr float kCloseDelayed = 0.5f;  // the panel's shrink animation

// Accepts null so callers can pass a weak reference's get() directly. It switches one component
// and leaves its object active; set_object_active switches the whole object. The two states are
// independent, so a part hidden one way must be shown again the same way.
void enable_part(engine::Component* component, bool on) {
    if (component) component->set_enabled(on);
}
void set_object_active(engine::Component* component, bool on) {
    if (component) component->object().set_active(on);
}
void set_object_active(engine::Object* object, bool on) {
    if (object) object->set_active(on);
}

}  // namespace

// The names given to invoke and cancel_invoke in this file are looked up as these strings.
// Renaming an entry means changing those calls too, and with them whatever sets
// function_name_to_trigger to that name.
void Hotspot_Func_And_Interaction::register_methods(engine::MethodTable& table) {
    table.add("Open_Popup", &Hotspot_Func_And_Interaction::Open_Popup);
    table.add("Load_Next_Media", &Hotspot_Func_And_Interaction::Load_Next_Media);
    table.add("Load_Next_Media_AT", &Hotspot_Func_And_Interaction::Load_Next_Media_AT);
    table.add("Resume_360_Video", &Hotspot_Func_And_Interaction::Resume_360_Video);
    table.add("Start_Browser", &Hotspot_Func_And_Interaction::Start_Browser);
    table.add("Close_Popup", &Hotspot_Func_And_Interaction::Close_Popup);
    table.add("Close_Delayed", &Hotspot_Func_And_Interaction::Close_Delayed);
    table.add("Oculus_Go_Hover", &Hotspot_Func_And_Interaction::Oculus_Go_Hover);
    table.add("Oculus_Go_Hover_Out", &Hotspot_Func_And_Interaction::Oculus_Go_Hover_Out);
    table.add("Grow_Title", &Hotspot_Func_And_Interaction::Grow_Title);
    table.add("Shrink_Title", &Hotspot_Func_And_Interaction::Shrink_Title);
    table.add("Title_Texts_On", &Hotspot_Func_And_Interaction::Title_Texts_On);
    table.add("Title_Texts_Off", &Hotspot_Func_And_Interaction::Title_Texts_Off);
    table.add("Final_Title_BG_Off", &Hotspot_Func_And_Interaction::Final_Title_BG_Off);
    table.add("Resize_Collider", &Hotspot_Func_And_Interaction::Resize_Collider);
    table.add("Correct_Top_Bar_Y", &Hotspot_Func_And_Interaction::Correct_Top_Bar_Y);
    table.add("Auto_Pause_Delayed", &Hotspot_Func_And_Interaction::Auto_Pause_Delayed);
    table.add("Play_Spatial_Delayed", &Hotspot_Func_And_Interaction::Play_Spatial_Delayed);
    table.add("PlayAudio_Again", &Hotspot_Func_And_Interaction::PlayAudio_Again);
    table.add("Resize_Video_Title_Desc", &Hotspot_Func_And_Interaction::Resize_Video_Title_Desc);
    table.add("Load_next_Media_Invoked", &Hotspot_Func_And_Interaction::Load_next_Media_Invoked);
    table.add("Load_next_AT_Media_Invoked", &Hotspot_Func_And_Interaction::Load_next_AT_Media_Invoked);
    table.add("Close_Requierements_Popup", &Hotspot_Func_And_Interaction::Close_Requierements_Popup);
}

// Does nothing without an animator, so callers need not check which panels a hotspot was built
// with.
void Hotspot_Func_And_Interaction::play_panel(const engine::Weak<engine::Animator>& animator, const char* state) {
    if (engine::Animator* a = animator.get()) a->play(state);
}

// Open_Popup calls this for text, image, video and spatial audio hotspots. A hotspot without a
// required mark is left as it is.
void Hotspot_Func_And_Interaction::mark_requirement_met() {
    if (Generic_Hotspot* hs = generic_hotspot.get())
        if (Required* mark = hs->required.get()) mark->requierement_met = true;
}

// ---- Input ----

void Hotspot_Func_And_Interaction::On_Hovering() {
    Generic_Hotspot* hs = generic_hotspot.get();
    // While the pop-up is open the icon must neither grow its title nor arm the gaze to open it
    // again.
    if (!hs || hs->hotspot_open) return;
    const bool gaze = Oculus_Check::gaze_mode_on();
    // Style "1" titles do not follow the pointer: the hover and mouse methods here skip them, as
    // does Shrink_Title, and Close_Delayed grows their title again after a close.
    if (hs->hotspot_style != "1") Grow_Title();
    if (gaze)
        gaze::place(gaze::Placement::SetWhenFree, Callback_Delegate(*this, &Hotspot_Func_And_Interaction::Open_Popup));
}

// Ends the gaze's part only. The title stays up; shrinking it is left to Shrink_Title and
// Oculus_Go_Hover_Out.
void Hotspot_Func_And_Interaction::Off_Hovering() { gaze::leave(); }

void Hotspot_Func_And_Interaction::Oculus_Go_Hover() {
    Generic_Hotspot* hs = generic_hotspot.get();
    // Acts only where an Oculus_Check exists, and not for a polygon hotspot, which Grow_Title
    // would refuse as well.
    if (hs && hs->hotspot_style != "1" && Oculus_Check::ins.alive() && !hs->custom_mesh.alive()) Grow_Title();
}

void Hotspot_Func_And_Interaction::Oculus_Go_Hover_Out() {
    Generic_Hotspot* hs = generic_hotspot.get();
    // Requires a living Oculus_Check, whereas Mouse_Exit requires that there is none, so a title
    // is shrunk by the controller ray or by the mouse, not by both.
    if (!hs || hs->hotspot_style == "1" || !Oculus_Check::ins.alive() || hs->custom_mesh.alive()) return;
    play_panel(hs->expanded_hotspot_bg_animator, "Shrink");
    // Cleared at once rather than when the background goes, so a hover during the shrink can grow
    // the title again; Grow_Title then cancels the two calls below.
    title_expanded = false;
    invoke("Final_Title_BG_Off", kTitleOff);
    invoke("Title_Texts_Off", kTitleOff);
}

void Hotspot_Func_And_Interaction::Pointer_Up() {
    // An empty name means that a click does nothing on this hotspot.
    if (function_name_to_trigger.empty()) return;
    // A transition's click goes straight to the scene change, past
    // Open_Popup, where the gaze's dwell is recorded as the hotspot's open:
    // the click is recorded the same way, so both count alike.
    if (function_name_to_trigger == "Load_Next_Media")
        if (Generic_Hotspot* hs = generic_hotspot.get())
            hs->svc().shell.add_action("OPEN_HOTSPOT", "ID", base::format_int(hs->hotspot_id));
    // The click is sent by name to the hotspot's own object, which lets one handler serve each
    // kind of hotspot; the name decides what opens.
    object().send_message(function_name_to_trigger);
}

void Hotspot_Func_And_Interaction::Mouse_Enter() {
    Generic_Hotspot* hs = generic_hotspot.get();
    if (!hs || hs->svc().platform != hotspots::HotspotPlatform::WINDOWS || hs->hotspot_style == "1") return;
    Grow_Title();
    // Needed apart from Grow_Title, which returns early while the title is still up. Without it, a
    // mouse that left and came back within 0.1 s would see the title shrink under it.
    cancel_invoke("Shrink_Title");
}

void Hotspot_Func_And_Interaction::Mouse_Exit() {
    Generic_Hotspot* hs = generic_hotspot.get();
    // With no title up there is nothing to shrink, so no call is queued that could hit a title
    // grown in the meantime.
    if (!hs || !title_expanded || hs->svc().platform != hotspots::HotspotPlatform::WINDOWS) return;
    if (Oculus_Check::ins.alive() || hs->hotspot_style == "1" || hs->custom_mesh.alive()) return;
    invoke("Shrink_Title", kTitleHandOver);
}

// This and the four methods after it only hand the gaze a method to run; nothing opens or closes
// during the call. The delegates hold member pointers, so their targets work without an entry in
// the method table.
void Hotspot_Func_And_Interaction::On_Hovering_Close_Popup() {
    gaze::place(gaze::Placement::SetWhenFree, Callback_Delegate(*this, &Hotspot_Func_And_Interaction::Close_Popup));
}
void Hotspot_Func_And_Interaction::On_Hovering_Close_Already_Answered_Popup() {
    gaze::place(gaze::Placement::SetWhenFree,
                Callback_Delegate(*this, &Hotspot_Func_And_Interaction::Close_Already_Answered_Popup));
}
void Hotspot_Func_And_Interaction::On_Hovering_Close_URL_Popup() {
    gaze::place(gaze::Placement::SetWhenFree, Callback_Delegate(*this, &Hotspot_Func_And_Interaction::Close_URL_Popup));
}
void Hotspot_Func_And_Interaction::On_Hovering_Open_URL() {
    gaze::place(gaze::Placement::SetWhenFree, Callback_Delegate(*this, &Hotspot_Func_And_Interaction::Open_URL));
}
void Hotspot_Func_And_Interaction::On_Hovering_Close_Requierement_Popup() {
    gaze::place(gaze::Placement::SetWhenFree,
                Callback_Delegate(*this, &Hotspot_Func_And_Interaction::Close_Requierements_Popup));
}

// Closes at once, without Close_Popup's shrink and delay, and leaves closed_by_viewer as it was.
void Hotspot_Func_And_Interaction::Close_Already_Answered_Popup() {
    Generic_Hotspot* hs = generic_hotspot.get();
    if (!hs) return;
    set_object_active(hs->already_answered_popup.get(), false);
    // Open_Popup may have paused the scene's video for this hotspot; a video that is not paused is
    // left alone.
    if (hs->svc().player.scene_video_paused()) hs->svc().player.resume_sphere_media();
    // Open_Popup marked the hotspot OPEN even though only the notice was shown, and it refuses a
    // hotspot that is not CLOSED.
    hs->hotspot_status = Hotspot_Status::CLOSED;
    // Without this the hotspot would stay hidden (open, icon and collider
    // off) for the rest of the scene: it comes back as after any close.
    hs->hotspot_open = false;
    Turn_On_Hotspot();
}

void Hotspot_Func_And_Interaction::Close_URL_Popup() {
    Generic_Hotspot* hs = generic_hotspot.get();
    if (!hs) return;
    // Gives a polygon its clicks back. The hotspot's status is not touched, so it can still be
    // opened afterwards.
    enable_part(hs->custom_mesh_collider.get(), true);
    set_object_active(hs->url_popup.get(), false);
}

void Hotspot_Func_And_Interaction::Open_URL() {
    // Must come first: Close_URL_Popup turns the polygon's collider on, and Open_Popup turns it
    // off for as long as the pop-up is open. The other order would leave it clickable behind the
    // pop-up.
    Close_URL_Popup();
    Open_Popup();
}

// ---- Title ----

void Hotspot_Func_And_Interaction::Grow_Title() {
    Generic_Hotspot* hs = generic_hotspot.get();
    // The title_expanded test makes repeated enters harmless: the animation is not restarted and
    // the timed calls are not queued twice.
    if (!hs || !hs->polygon.empty() || title_expanded || hs->title.empty() || hs->hotspot_style == "2") return;
    title_expanded = true;
    // A shrink still running would hide the title it grows again.
    cancel_invoke("Final_Title_BG_Off");
    cancel_invoke("Title_Texts_Off");
    set_object_active(hs->expanded_title.get(), true);
    // This activates only the text's object. Title_Texts_Off disables the component, and
    // Title_Texts_On enables it again 0.05 s later, once the background has begun to grow.
    set_object_active(hs->expanded_title_txt.get(), true);
    set_object_active(hs->expanded_hotspot_bg.get(), true);
    play_panel(hs->expanded_hotspot_bg_animator, "Grow");
    // The hover-out collider is the title's drawn rect (the layout fits it),
    // for every kind: the pointer leaves the title where its edge is drawn.
    HoverOutExpandedHS* hover_out = hs->hover_out_expanded_HS.get();
    engine::BoxCollider* hover_collider = hover_out ? hover_out->collider.get() : nullptr;
    // The title takes the place of the icon and its background. Only the components are disabled
    // here, and Final_Title_BG_Off enables them again; the icon's collider is not touched.
    enable_part(hs->hotspot_icon.get(), false);
    enable_part(hs->hotspot_bg.get(), false);
    enable_part(hover_collider, true);
    invoke("Title_Texts_On", kTitleTextsOn);
    // r is set with the first request and holds back a second one, so later grows keep the
    // measured size. A transition does not ask for the measuring.
    if (hs->hotspot_type != Hotspot_Type::TRANSITION && !r) {
        invoke("Resize_Collider", kResizeCollider);
        r = true;
    }
}

void Hotspot_Func_And_Interaction::Shrink_Title() {
    Generic_Hotspot* hs = generic_hotspot.get();
    // Refuses the styles and polygons whose titles do not follow the mouse, and a title that is
    // already down, whose icon would otherwise be restored a second time.
    if (!hs || hs->hotspot_style == "1" || hs->hotspot_style == "2" || !hs->polygon.empty() || !title_expanded) return;
    title_expanded = false;
    play_panel(hs->expanded_hotspot_bg_animator, "Shrink");
    // The background waits 0.15 s so that its shrink is seen; Grow_Title cancels both calls if the
    // pointer returns before then.
    invoke("Final_Title_BG_Off", kTitleOff);
    invoke("Title_Texts_Off", kTitleOff);
}

void Hotspot_Func_And_Interaction::Title_Texts_On() {
    if (Generic_Hotspot* hs = generic_hotspot.get()) enable_part(hs->expanded_title_txt.get(), true);
}

void Hotspot_Func_And_Interaction::Title_Texts_Off() {
    if (Generic_Hotspot* hs = generic_hotspot.get()) enable_part(hs->expanded_title_txt.get(), false);
}

void Hotspot_Func_And_Interaction::Final_Title_BG_Off() {
    Generic_Hotspot* hs = generic_hotspot.get();
    // The hotspot may have been opened during the 0.15 s wait. Turn_Off_Hotspot has then hidden
    // the icon, and this late call must not bring it back behind the pop-up.
    if (!hs || hs->hotspot_open) return;
    set_object_active(hs->expanded_hotspot_bg.get(), false);
    // A hotspot that went with its click (a stop-auto-play hotspot that has
    // resumed the video) stays gone: its icon's collider is off.
    if (engine::BoxCollider* collider = hs->my_collider.get(); collider && !collider->enabled()) return;
    // Undoes what Grow_Title did to these two components.
    enable_part(hs->hotspot_icon.get(), true);
    enable_part(hs->hotspot_bg.get(), true);
}

void Hotspot_Func_And_Interaction::Resize_Collider() {
    Generic_Hotspot* hs = generic_hotspot.get();
    if (!hs) return;
    HoverOutExpandedHS* hover_out = hs->hover_out_expanded_HS.get();
    engine::BoxCollider* collider = hover_out ? hover_out->collider.get() : nullptr;
    engine::Image* bg = hs->expanded_hotspot_bg.get();
    engine::RectTransform* rect = bg ? bg->object().get_component<engine::RectTransform>() : nullptr;
    // Width and height come from the title's background and the depth is fixed, so a 300 by 80
    // title gives a collider of 300 x 80 x 60. If the collider or the rect is missing, the size
    // stays as it was.
    if (collider && rect) collider->size = {rect->rect_width(), rect->rect_height(), 60.0f};
}

// ---- Hiding and showing ----

void Hotspot_Func_And_Interaction::Turn_Off_Hotspot() {
    Generic_Hotspot* hs = generic_hotspot.get();
    if (!hs) {
        base::log_debug("Turn_Off_Hotspot___the hotspot is gone");
        return;
    }
    // For a polygon hotspot the mesh object is what the viewer sees and clicks, so switching that
    // one object is enough. Before the polygon is built custom_mesh is empty, and the icon's parts
    // below are turned off instead.
    if (engine::Object* mesh = hs->custom_mesh.get()) {
        mesh->set_active(false);
        return;
    }
    enable_part(hs->hotspot_bg.get(), false);
    enable_part(hs->my_collider.get(), false);
    set_object_active(hs->expanded_title.get(), false);
    // The top bar colliders work opposite to the icon's: on while the hotspot is hidden, off again
    // in Turn_On_Hotspot.
    enable_part(hs->top_bar_collider.get(), true);
    enable_part(webview_top_bar_collider.get(), true);
    set_object_active(hs->hotspot_icon.get(), false);
    set_object_active(hs->expanded_hotspot_bg.get(), false);
}

// Reverses Turn_Off_Hotspot, with the title's background left off until Grow_Title shows it. It
// activates the icon's object but does not enable its component, which Close_Delayed does
// separately after a grown title.
void Hotspot_Func_And_Interaction::Turn_On_Hotspot() {
    Generic_Hotspot* hs = generic_hotspot.get();
    if (!hs) return;
    if (engine::Object* mesh = hs->custom_mesh.get()) {
        mesh->set_active(true);
        return;
    }
    enable_part(hs->hotspot_bg.get(), true);
    enable_part(hs->my_collider.get(), true);
    enable_part(hs->top_bar_collider.get(), false);
    enable_part(webview_top_bar_collider.get(), false);
    set_object_active(hs->expanded_title.get(), true);
    set_object_active(hs->hotspot_icon.get(), true);
    play_panel(hs->expanded_hotspot_bg_animator, "Shrink");
    set_object_active(hs->expanded_hotspot_bg.get(), false);
}

// Not the same as TurnOffTopBar: this hides the object of top_bar_transform, the other that of
// popup_top_bar_bg, which Open_Popup shows and Close_Delayed hides.
void Hotspot_Func_And_Interaction::Turn_Off_Top_Bar() {
    if (Generic_Hotspot* hs = generic_hotspot.get()) set_object_active(hs->top_bar_transform.get(), false);
}

void Hotspot_Func_And_Interaction::TurnOffTopBar() {
    if (Generic_Hotspot* hs = generic_hotspot.get()) set_object_active(hs->popup_top_bar_bg.get(), false);
}

void Hotspot_Func_And_Interaction::Correct_Top_Bar_Y() {
    // Resets the whole anchored position, not only y. Open_Popup asks for this 0.1 s after a
    // request, even one refused for its status.
    if (Generic_Hotspot* hs = generic_hotspot.get())
        if (engine::RectTransform* bar = hs->top_bar_transform.get()) bar->set_anchored_position_3d({0, 0, 0});
}

// ---- Open ----

void Hotspot_Func_And_Interaction::Open_Popup() {
    // Runs in a fixed order: refusals, pausing of other media, the kinds that act at once, hiding
    // the icon, the initializer's callback, then the panel. The status becomes OPEN only at the
    // end, so Close_Popup has no effect on a half-opened hotspot.
    Generic_Hotspot* hs_ptr = generic_hotspot.get();
    if (!hs_ptr) return;
    Generic_Hotspot& hs = *hs_ptr;
    hotspots::HotspotServices& svc = hs.svc();
    // Taken once so that the later steps agree on the kind, even after the callback in step 13.
    const Hotspot_Type kind = hs.hotspot_type;
    // 1. A hotspot that opened itself when it faded in stays as it is until
    // the dynamic controller resets it.
    if (hs.fade_in_start > 0.0f && hs.faded_in) {
        base::log_debug("return");
        return;
    }
    // 2-3. Even a refused request puts the top bar back and is recorded.
    invoke("Correct_Top_Bar_Y", kCorrectTopBar);
    svc.shell.add_action(kind == Hotspot_Type::FINISH ? "FINISH_HOTSPOT" : "OPEN_HOTSPOT", "ID",
                         base::format_int(hs.hotspot_id));
    // 4.
    if (hs.hotspot_status != Hotspot_Status::CLOSED || !enabled()) return;
    // The hotspots share one canvas, drawn and hit in sibling order: the
    // opening one goes last, so its pop-up stands in front of the icons and
    // pop-ups of its neighbours rather than behind the ones built after it.
    object().set_as_last_sibling();
    // May be null; the steps below that use it test it first, and a hotspot opens without pausing
    // or resuming others when there is no creator.
    HotspotsCreator* creator = HotspotsCreator::ins.get();
    // 5.
    if (hs.auto_open == 1 && hs.pause_other_media == "1") invoke("Auto_Pause_Delayed", kAutoPause);
    // 6.
    enable_part(hs.custom_mesh_collider.get(), false);
    // 7.
    if (kind == Hotspot_Type::INFO_TXT_ONLY) {
        // The background stands in the text panel, which starts hidden.
        if (engine::RectTransform* panel = hs.info_22_panel_rect.get()) panel->object().set_active(true);
        set_object_active(hs.info_22_panel_bg.get(), true);
        mark_requirement_met();
        play_panel(hs.info_22_panel_anim, "Grow");
    }
    // 8.
    if (kind == Hotspot_Type::FINISH) {
        // Neither branch returns, so the steps below still run for a finish hotspot.
        if (CardboardSwitcher* switcher = CardboardSwitcher::ins.get())
            switcher->Load_Main_Menu();
        else
            world().load_scene_async(0);
    }
    // 9.
    if (kind != Hotspot_Type::SPATIAL_AUDIO && hs.pause_other_media == "1" && creator)
        creator->Pause_Other_Media(kind == Hotspot_Type::VIDEO_STOP_AUTO_PLAY, &hs);
    // 10.
    if (kind == Hotspot_Type::BG_AUDIO && creator) creator->add_media_to_resume(hs);
    // 11.
    if (kind == Hotspot_Type::URL) {
        // Set before Start_Browser runs, whatever the two fields held. A URL hotspot then goes on
        // to step 12 like the others.
        hs.width = 1920;
        hs.height = 1080;
        Start_Browser();
    } else if (kind == Hotspot_Type::SPATIAL_AUDIO) {
        // Spatial audio works as a toggle: opening it while it plays stops it. This branch returns
        // before hotspot_open and the OPEN status are set, so the icon stays in place and the next
        // click passes the CLOSED check again.
        if (creator) {
            creator->add_media_to_resume(hs);
            creator->pausable_media.push_back(engine::Weak<Generic_Hotspot>(hs));
        }
        hotspots::HotspotAudioSource* source = hs.audio_source_3D.get();
        if (source && source->is_playing()) {
            source->stop();
            // Drops the pending PlayAudio_Again, which would otherwise start the sound again after
            // the stop. Other timed calls of this component go with it.
            cancel_all_invokes();
            if (creator) {
                // The hotspot was added to this list just above; it has to leave before
                // Resume_Other_Media, or the sound just stopped could be among the media resumed.
                // Entries of destroyed hotspots are cleared on the way.
                std::erase_if(creator->media_to_resume,
                              [&](const engine::Weak<Generic_Hotspot>& e) { return !e.alive() || e.get() == &hs; });
                if (hs.pause_other_media == "1") creator->Resume_Other_Media();
            }
        } else {
            if (hs.pause_other_media == "1" && creator) creator->Pause_Other_Media(false, &hs);
            // A second open inside the first one's second would otherwise
            // start a second play and a second repeat loop.
            cancel_invoke("Play_Spatial_Delayed");
            cancel_invoke("PlayAudio_Again");
            invoke("Play_Spatial_Delayed", kPlaySpatial);
            // A clip of length zero is refused because PlayAudio_Again would be asked for with no
            // delay, over and over.
            if (hs.is_looping == "1" && hs.audio_clip && hs.audio_clip->length > 0.0f && source && source->has_clip())
                invoke("PlayAudio_Again", hs.audio_clip->length);
            mark_requirement_met();
        }
        return;
    }
    // 12.
    hs.hotspot_open = true;
    // Set before the icon is hidden, so that a Final_Title_BG_Off still waiting from a hover finds
    // the hotspot open and leaves the icon off.
    hs.fade_type = 1;
    Turn_Off_Hotspot();
    object().set_as_last_sibling();
    // Moved after the hotspot, so the follower ends up last among its siblings and is drawn in
    // front of the opened pop-up if both share a parent.
    if (RotateFolower* follower = RotateFolower::ins.get()) follower->object().set_as_last_sibling();
    // 13. The callback may re-enter (a transition, the browser); read the
    // hotspot again after it.
    if (Hotspot_Initializer* initializer = hotspot_initializer.get()) {
        // A local copy, so the delegate being run does not depend on the initializer outliving its
        // own callback.
        Callback_Delegate callback = initializer->open_hotspot_callback;
        if (callback) callback.invoke();
    }
    hs_ptr = generic_hotspot.get();
    // hs refers to the same object as before, so nothing below may use it once the weak reference
    // comes back empty.
    if (!hs_ptr) return;
    // 14.
    switch (kind) {
        case Hotspot_Type::IMAGE:
        case Hotspot_Type::IMAGE_ONLY: {
            mark_requirement_met();
            set_object_active(svc.gallery.gallery_panel(hs), true);
            svc.shell.add_action("OPEN_IMAGE", "ID", base::format_int(hs.hotspot_id));
            svc.gallery.change_image(hs, 0);
            // IMAGE_ONLY uses the same gallery, but without the grow animation and, in step 15,
            // without the top bar.
            if (kind == Hotspot_Type::IMAGE) play_panel(hs.gallery_panel_anim, "Grow");
            break;
        }
        case Hotspot_Type::VIDEO:
            set_object_active(hs.video_plane_bg.get(), true);
            play_panel(hs.video_panel_anim, "Grow");
            set_object_active(hs.video_raw_image.get(), true);
            enable_part(hs.video_plane_bg.get(), true);
            mark_requirement_met();
            if (creator) {
                // Enters both lists before playback can start. Close_Delayed takes the hotspot out
                // of media_to_resume again.
                creator->pausable_media.push_back(engine::Weak<Generic_Hotspot>(hs));
                creator->add_media_to_resume(hs);
            }
            // Without auto play the panel still opens, but the video is not started here.
            if (svc.video.auto_play(hs)) svc.video.play_video(hs);
            invoke("Resize_Video_Title_Desc", kResizeVideoTitle);
            break;
        case Hotspot_Type::QUESTION:
            // The notice replaces the question only if it was answered, a repeat is not allowed
            // ("0") and the hotspot has not faded in; a faded-in one shows its question
            // regardless. In both cases the status becomes OPEN, which
            // Close_Already_Answered_Popup resets for the notice.
            if (svc.question.question_already_answered(hs) && svc.question.multiple_answering_alowed(hs) == "0" &&
                !hs.faded_in) {
                set_object_active(hs.already_answered_popup.get(), true);
            } else {
                set_object_active(hs.question_popup_panel.get(), true);
                svc.question.show_question(hs);
                play_panel(hs.question_panel_anim, "Grow");
            }
            break;
        case Hotspot_Type::H5P: {
            auto path = H5P_Local_Path(hs.story_folder(), hs.download_url);
            if (path.ok()) {
                hs.h5p_local_file_path = path.value();
            } else {
                // Start_Browser then finds no file and shows error 15.
                base::log_warning("H5P page refused for " + name() + ": " + path.error().describe());
                // Clears a path kept from an earlier open, which would otherwise be shown in place
                // of the refused page.
                hs.h5p_local_file_path.clear();
            }
            Start_Browser();
            break;
        }
        default:
            break;
    }
    // 15.
    if (engine::Image* bar = hs.popup_top_bar_bg.get())
        if (kind != Hotspot_Type::TRANSITION && kind != Hotspot_Type::VIDEO_STOP_AUTO_PLAY &&
            kind != Hotspot_Type::IMAGE_ONLY && kind != Hotspot_Type::TEXT_ON_CANVAS)
            bar->object().set_active(true);
    // 16. A close still pending from within the last half second would tear
    // this open pop-up down and leave the hotspot dead: it is dropped.
    hs.hotspot_status = Hotspot_Status::OPEN;
    cancel_invoke("Close_Delayed");
}

void Hotspot_Func_And_Interaction::Auto_Open() {
    Generic_Hotspot* hs = generic_hotspot.get();
    // Only hotspots with no fade-in time open here; Open_Popup itself turns away one that has a
    // fade-in time and has already faded in.
    if (!hs || hs->auto_open != 1 || hs->fade_in_start != 0.0f) return;
    // The viewer's close wins over the automatic open until the hotspot is
    // reset; and no open runs from inside the close's own resume.
    if (closed_by_viewer || closing_) return;
    if (CardboardSwitcher* switcher = CardboardSwitcher::ins.get()) {
        // Worked out anew on each call while a switcher exists, since the view mode can change.
        // Without a switcher the last known value decides.
        mobile_panorama_h5p = switcher->view_mode == View_Mode::PANORAMA && hs->hotspot_type == Hotspot_Type::H5P;
        if (mobile_panorama_h5p) return;
    } else if (mobile_panorama_h5p) {
        return;
    }
    Open_Popup();
    // Looked up again because Open_Popup can run a callback that destroys the hotspot. The mesh is
    // hidden here too because the spatial audio path returns before Turn_Off_Hotspot, and a
    // refused open does not reach it either.
    if (Generic_Hotspot* after = generic_hotspot.get())
        if (engine::Object* mesh = after->custom_mesh.get()) mesh->set_active(false);
}

void Hotspot_Func_And_Interaction::Auto_Pause_Delayed() {
    Generic_Hotspot* hs = generic_hotspot.get();
    if (!hs) return;
    // The player is flagged before the other media are paused, and is flagged even if there is no
    // creator to pause them.
    hs->svc().player.set_auto_paused(true);
    if (HotspotsCreator* creator = HotspotsCreator::ins.get()) creator->Pause_Other_Media(false, hs);
}

void Hotspot_Func_And_Interaction::Play_Spatial_Delayed() {
    if (Generic_Hotspot* hs = generic_hotspot.get())
        if (hs->audio_source_3D) hs->audio_source_3D->play();
}

void Hotspot_Func_And_Interaction::PlayAudio_Again() {
    Generic_Hotspot* hs = generic_hotspot.get();
    if (!hs || !hs->audio_source_3D) return;
    hs->audio_source_3D->stop();
    hs->audio_source_3D->play();
    // Each run asks for the next, so a 12 s clip restarts every 12 s. The chain ends when
    // Open_Popup cancels it, or when the source or the clip's length is gone.
    if (hs->audio_clip && hs->audio_clip->length > 0.0f) invoke("PlayAudio_Again", hs->audio_clip->length);
}

void Hotspot_Func_And_Interaction::Resize_Video_Title_Desc() {
    if (Generic_Hotspot* hs = generic_hotspot.get()) hs->svc().video.resize_title_and_description(*hs);
}

void Hotspot_Func_And_Interaction::Resume_360_Video() {
    Generic_Hotspot* hs = generic_hotspot.get();
    if (!hs) return;
    hs->svc().player.play_scene_video();
    // Turns off the icon's collider as well, which is how Final_Title_BG_Off later knows to leave
    // this hotspot hidden.
    Turn_Off_Hotspot();
}

void Hotspot_Func_And_Interaction::Open_Message_Popup(const std::string& _message) {
    Generic_Hotspot* hs = generic_hotspot.get();
    if (!hs) return;
    set_object_active(hs->message_popup.get(), true);
    if (engine::Text* label = hs->message_popup_label.get()) label->text = _message;
}

void Hotspot_Func_And_Interaction::Close_Message_Popup() {
    Generic_Hotspot* hs = generic_hotspot.get();
    if (!hs) return;
    set_object_active(hs->message_popup.get(), false);
    // Puts the label back to its opening words, so an old message is not left in it for the next
    // time the pop-up is shown.
    if (engine::Text* label = hs->message_popup_label.get()) label->text = "Error Message: ";
}

// ---- Close ----

void Hotspot_Func_And_Interaction::Close_Popup() {
    Generic_Hotspot* hs = generic_hotspot.get();
    // The status turns CLOSED below while the panel is still shrinking, so a second close request
    // within that half second ends here and queues nothing.
    if (!hs || hs->hotspot_status != Hotspot_Status::OPEN) return;
    invoke("Close_Delayed", kCloseDelayed);
    // hotspot_open stays true until Close_Delayed runs. During the shrink a hover is therefore
    // still ignored, while Open_Popup would already accept a new open and cancel the pending
    // close.
    hs->hotspot_status = Hotspot_Status::CLOSED;
    hs->fade_type = 2;
    // Keeps Auto_Open from bringing the pop-up straight back.
    closed_by_viewer = true;
    switch (hs->hotspot_type) {
        case Hotspot_Type::QUESTION:
            play_panel(hs->question_panel_anim, "Shrink");
            break;
        case Hotspot_Type::VIDEO:
            play_panel(hs->video_panel_anim, "Shrink");
            break;
        case Hotspot_Type::INFO_TXT_ONLY:
            play_panel(hs->info_22_panel_anim, "Shrink");
            break;
        default:
            // The browser is tested first: a hotspot showing a web page shrinks that panel, and
            // the gallery shrinks only for an image hotspot without one.
            if (browser_initiazlied)
                play_panel(hs->webview_panel_anim, "Shrink");
            else if (hs->hotspot_type == Hotspot_Type::IMAGE)
                play_panel(hs->gallery_panel_anim, "Shrink");
            break;
    }
}

void Hotspot_Func_And_Interaction::Close_Delayed() {
    Generic_Hotspot* hs_ptr = generic_hotspot.get();
    if (!hs_ptr) return;
    Generic_Hotspot& hs = *hs_ptr;
    hotspots::HotspotServices& svc = hs.svc();
    const Hotspot_Type kind = hs.hotspot_type;
    closing_ = true;
    // Cleared before Grow_Title is called further down, which would otherwise take the title for
    // still grown and return.
    title_expanded = false;
    svc.shell.add_action("CLOSE_HOTSPOT", "ID", base::format_int(hs.hotspot_id));
    set_object_active(hs.webview.get(), false);
    if (kind == Hotspot_Type::INFO_TXT_ONLY) set_object_active(hs.info_22_panel_bg.get(), false);
    // Open_Popup turned the polygon's collider off so that it could not be clicked during the
    // pop-up; this turns it back on.
    enable_part(hs.custom_mesh_collider.get(), true);
    HotspotsCreator* creator = HotspotsCreator::ins.get();
    // Takes this hotspot out before Resume_Other_Media below, so that its own media is not resumed
    // while it closes.
    if (creator)
        std::erase_if(creator->media_to_resume,
                      [&](const engine::Weak<Generic_Hotspot>& e) { return !e.alive() || e.get() == &hs; });
    Close_Message_Popup();
    // The resume can reach other hotspots' opens (and, through the dynamic
    // controller, this one's Auto_Open, which `closing_` refuses).
    if (hs.pause_other_media == "1" && creator) creator->Resume_Other_Media();
    // The resume may have destroyed the hotspot, and hs must not be used after that. closing_ is
    // cleared on this exit as well, or Auto_Open would stay refused.
    if (!generic_hotspot.alive()) {
        closing_ = false;
        return;
    }
    hs.hotspot_open = false;
    // Must run before Grow_Title: it deactivates the title's background, which Grow_Title
    // activates. The other way round, a style "1" title would vanish right after growing.
    Turn_On_Hotspot();
    const bool regrow = kind == Hotspot_Type::INFO || kind == Hotspot_Type::INFO_TXT_ONLY ||
                        kind == Hotspot_Type::IMAGE || kind == Hotspot_Type::VIDEO || kind == Hotspot_Type::HTML ||
                        kind == Hotspot_Type::QUESTION || kind == Hotspot_Type::H5P;
    if (hs.hotspot_style == "1" && regrow) {
        Grow_Title();
    } else {
        enable_part(hs.expanded_title_txt.get(), false);
        set_object_active(hs.hotspot_icon.get(), true);
        // Active and enabled are separate: Turn_Off_Hotspot deactivated the icon's object, while
        // Grow_Title may have disabled its component, so both are restored.
        enable_part(hs.hotspot_icon.get(), true);
    }
    // A polygon hotspot has the mesh instead of an icon, so the icon that the branch above may
    // have shown is hidden again.
    if (hs.custom_mesh.alive()) set_object_active(hs.hotspot_icon.get(), false);
    set_object_active(hs.popup_top_bar_bg.get(), false);
    // Done for each kind, not only images; a null panel is ignored by the helper.
    set_object_active(svc.gallery.gallery_panel(hs), false);
    if (kind == Hotspot_Type::QUESTION) set_object_active(hs.question_popup_panel.get(), false);
    if (kind == Hotspot_Type::VIDEO) svc.video.close_video_hotspot(hs);
    closing_ = false;
}

// ---- Lifetime ----

void Hotspot_Func_And_Interaction::Destroy_Hotspot() { object().destroy(); }

void Hotspot_Func_And_Interaction::on_destroy() {
    Generic_Hotspot* hs = generic_hotspot.get();
    if (!hs) return;
    hs->svc().shell.stop_sound();
    // The polygon is a root object of its own and would otherwise stay in the scene.
    // HotspotPolygonMaker::on_destroy asks for the same, whichever of the two components goes
    // first.
    if (engine::Object* mesh = hs->custom_mesh.get()) mesh->destroy();
}
