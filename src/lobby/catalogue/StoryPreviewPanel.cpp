/*
 * Opens the preview of a chosen story and passes its buttons on to the objects that do the work.
 * Opening goes either to PanelSlider or to the HorizontalThumbPreview strip, while download,
 * cancel and delete go to the shared PreviewDownloadControls session. Play depends on the scenes
 * already held by ScenesManager, then enters the player through a delayed call. The On_Enter
 * methods place the same button actions as gaze callbacks, and the small classes at the end keep
 * the pop-up and options menu state.
 */
#include "lobby/catalogue/StoryPreviewPanel.h"

#include "base/log.h"
#include "core/input/GazeProtocol.h"
#include "core/input/Oculus_Check.h"
#include "core/shell/AnalyticsManager.h"
#include "core/shell/InfoLabel.h"
#include "core/story/ScenesManager.h"
#include "engine/singleton.h"
#include "engine/world.h"
#include "lobby/catalogue/HorizontalThumbPreview.h"
#include "lobby/catalogue/KeshTAD.h"
#include "lobby/catalogue/PanelSlider.h"
#include "lobby/catalogue/StoryThumbnail.h"
#include "lobby/catalogue/preview_download_controls.h"

engine::Weak<StoryPreviewPanel> StoryPreviewPanel::ins;
engine::Weak<StoryPopuper> StoryPopuper::ins;
engine::Weak<StoryOptionManager> StoryOptionManager::ins;
engine::Weak<ScrollDragging> ScrollDragging::ins;

void StoryPreviewPanel::register_methods(engine::MethodTable& table) {
    // Call_Back_Function_Play names this entry as a string in its delayed call, so the two
    // spellings must stay the same.
    table.add("Enter_3D_Player", &StoryPreviewPanel::Enter_3D_Player);
    table.add("Call_Back_Function_Play", &StoryPreviewPanel::Call_Back_Function_Play);
    table.add("Call_Back_Function_Start_Download", &StoryPreviewPanel::Call_Back_Function_Start_Download);
    table.add("Call_Back_Function_CancelDownload", &StoryPreviewPanel::Call_Back_Function_CancelDownload);
    table.add("Call_Back_Function_Open_Delete_Panel", &StoryPreviewPanel::Call_Back_Function_Open_Delete_Panel);
    table.add("Call_Back_Function_Delete_Story_Data", &StoryPreviewPanel::Call_Back_Function_Delete_Story_Data);
    table.add("Call_Back_Function_Close_Delete_Panel", &StoryPreviewPanel::Call_Back_Function_Close_Delete_Panel);
}

const engine::MethodTable& StoryPreviewPanel::methods() const { return engine::methods_of<StoryPreviewPanel>(); }

void StoryPreviewPanel::awake() { engine::claim_first(ins, *this); }

// The caller fills the panel's thumbnail image beforehand, since the strip branch below takes its
// sprite from there. A null _storyThumbnail skips the session update but still opens the preview.
void StoryPreviewPanel::Open_Story_Panel(const std::string& _story_title, const std::string& _story_author,
                                         const std::string& _story_desc, int _current_index,
                                         StoryThumbnail* _storyThumbnail) {
    if (engine::Object* bar = stories_bar.get()) bar->set_active(false);
    if (!is_3D_lobby)
        if (KeshTAD* texts = kesh_tad.get()) texts->Inject_Data_2D(_story_title, _story_author, _story_desc);
    if (PreviewDownloadControls* session = PreviewDownloadControls::ins.get())
        if (_storyThumbnail) session->On_Story_Info_Panel_Open_Or_Segment_Slide(_storyThumbnail->story_metadata,
                                                                                _storyThumbnail->guid);
    ScrollDragging* dragging = ScrollDragging::ins.get();
    const bool dragged = dragging && dragging->is_dragging;
    // Only the 2D lobby with no drag under way uses the sliding panel. The 3D lobby, or a 2D lobby
    // whose is_dragging is set, goes on to the strip.
    if (!is_3D_lobby && !dragged) {
        if (PanelSlider* slider = PanelSlider::ins.get())
            if (engine::RectTransform* panel = my_rectTransform.get()) slider->Open_Panel(panel);
        return;
    }
    if (HorizontalThumbPreview* strip = HorizontalThumbPreview::ins.get()) {
        // Set before the slide call, so the strip already holds the new index when the segment is
        // made.
        strip->current_selected_thumb_index = _current_index;
        engine::Image* image = thumbnail.get();
        strip->Slide_New_Segment(_story_title, _story_author, _story_desc, image ? image->sprite : nullptr, false,
                                 _storyThumbnail);
    }
}

// Toggles rather than opens: if the popuper is already open, this closes it.
void StoryPreviewPanel::ReOpen_Story_Panel() {
    if (StoryPopuper* popuper = StoryPopuper::ins.get()) popuper->Open_Change_Story_Panel();
}

void StoryPreviewPanel::Call_Back_Function_Start_Download() {
    PreviewDownloadControls* session = PreviewDownloadControls::ins.get();
    if (!session) return;
    // Offline a download cannot start: say so rather than open the chooser
    // for a start that would do nothing.
    if (session->hooks.online && !session->hooks.online()) {
        if (InfoLabel* label = InfoLabel::ins.get())
            label->Activate_Info_Label(kNeedsConnection, kNeedsConnectionSeconds, engine::Color::red());
        return;
    }
    // The hook returns how many resolution choices it made. With one or more, this call ends at
    // the chooser and the download starts later through Resolution_Thumb_Starts_Download; with 0,
    // or without the hook, it starts right here.
    if (session->hooks.spawn_resolution_thumbs && session->hooks.spawn_resolution_thumbs() > 0) {
        if (session->hooks.show_resolution_panel) session->hooks.show_resolution_panel();
        return;
    }
    session->Start_Download();
}

void StoryPreviewPanel::Resolution_Thumb_Starts_Download() {
    if (PreviewDownloadControls* session = PreviewDownloadControls::ins.get()) session->Start_Download();
}

void StoryPreviewPanel::Call_Back_Function_CancelDownload() {
    if (PreviewDownloadControls* session = PreviewDownloadControls::ins.get()) session->Cancel_Downloading();
}

void StoryPreviewPanel::Call_Back_Function_Open_Delete_Panel() {
    if (PreviewDownloadControls* session = PreviewDownloadControls::ins.get()) session->Open_Close_Delete_Confirm_Panel();
    // The options menu is closed along with the request, so it does not stay open beside the
    // confirmation.
    if (StoryOptionManager* options = StoryOptionManager::ins.get()) options->Close();
}

void StoryPreviewPanel::Call_Back_Function_Delete_Story_Data() {
    if (PreviewDownloadControls* session = PreviewDownloadControls::ins.get()) session->Delete_Story();
}

// Makes the same argument-free session call as the opening handler, so the result rests on the
// session's state and not on which button was pressed.
void StoryPreviewPanel::Call_Back_Function_Close_Delete_Panel() {
    if (PreviewDownloadControls* session = PreviewDownloadControls::ins.get()) session->Open_Close_Delete_Confirm_Panel();
}

void StoryPreviewPanel::Call_Back_Function_Play() {
    ScenesManager* scenes = ScenesManager::ins.get();
    // The scenes are set up when a thumbnail is chosen, through Initialize_Scenes. Checking before
    // the curtains and the analytics action means a refused play leaves no trace but the log line.
    if (!scenes || scenes->scenes.empty()) {
        base::log_warning("StoryPreviewPanel: the opened story has no scenes; not played");
        return;
    }
    PreviewDownloadControls* session = PreviewDownloadControls::ins.get();
    // The curtains are asked to close before the delay starts, which gives them
    // enter_player_delay_seconds, 1 second by default, before the player scene begins to load.
    if (session && session->hooks.close_curtains) session->hooks.close_curtains();
    if (AnalyticsManager* analytics = AnalyticsManager::ins.get())
        analytics->Add_Action("PLAY_STORY", "ID", session ? session->currently_opened_story_guid : std::string(), "", "");
    invoke("Enter_3D_Player", enter_player_delay_seconds);
}

void StoryPreviewPanel::Enter_3D_Player() { world().load_scene_async(1); }

// On an Oculus Go no gaze callback is placed. A missing Oculus_Check counts as another device, so
// gaze stays on.
void StoryPreviewPanel::gaze_append(void (StoryPreviewPanel::*action)()) {
    if (Oculus_Check* device = Oculus_Check::ins.get(); device && device->is_oculus_go) return;
    gaze::place(gaze::Placement::Append, Callback_Delegate(*this, action));
}

void StoryPreviewPanel::On_Enter_Start_Download() { gaze_append(&StoryPreviewPanel::Call_Back_Function_Start_Download); }
void StoryPreviewPanel::On_Enter_CancelDownload() { gaze_append(&StoryPreviewPanel::Call_Back_Function_CancelDownload); }
void StoryPreviewPanel::On_Enter_Open_Delete_Panel() {
    gaze_append(&StoryPreviewPanel::Call_Back_Function_Open_Delete_Panel);
}
void StoryPreviewPanel::On_Enter_Delete_Story_Data() {
    gaze_append(&StoryPreviewPanel::Call_Back_Function_Delete_Story_Data);
}
void StoryPreviewPanel::On_Enter_Close_Delete_Panel() {
    gaze_append(&StoryPreviewPanel::Call_Back_Function_Close_Delete_Panel);
}
void StoryPreviewPanel::On_Enter_Play() { gaze_append(&StoryPreviewPanel::Call_Back_Function_Play); }
void StoryPreviewPanel::On_Exit_Any() {
    // The same device test as in gaze_append, so that gaze::leave() is skipped exactly where
    // nothing was placed. Change both together.
    if (Oculus_Check* device = Oculus_Check::ins.get(); device && device->is_oculus_go) return;
    gaze::leave();
}

void StoryPopuper::awake() { engine::claim_first(ins, *this); }

// The open flag flips even without an animator, so the state keeps alternating when there is
// nothing to play.
void StoryPopuper::Open_Change_Story_Panel() {
    if (open) {
        if (engine::Animator* a = anim.get()) a->play("Close");
        open = false;
    } else {
        if (engine::Animator* a = anim.get()) a->play("Open");
        open = true;
    }
}

// Closes whatever the current state is, with its own "CloseIt" animation, and clears the strip's
// open flag too so that both agree that the preview is closed.
void StoryPopuper::Call_Back_Function() {
    if (engine::Animator* a = anim.get()) a->play("CloseIt");
    open = false;
    if (HorizontalThumbPreview* strip = HorizontalThumbPreview::ins.get()) strip->open = false;
}

void StoryPopuper::On_Enter_Close_Story_Preview() {
    gaze::place(gaze::Placement::Append, Callback_Delegate(*this, &StoryPopuper::Call_Back_Function));
}

void StoryPopuper::On_Exit() { gaze::leave(); }

void StoryOptionManager::awake() { engine::claim_newest(ins, *this); }

void StoryOptionManager::Open_Close_Story_Options() {
    // The toggle reads the panel's own active state instead of a separate flag, so Close() can
    // hide it at any time without the two getting out of step.
    if (engine::Object* panel = story_options_panel.get()) panel->set_active(!panel->active_self());
}

void StoryOptionManager::Close() {
    if (engine::Object* panel = story_options_panel.get()) panel->set_active(false);
}

void ScrollDragging::awake() { engine::claim_first(ins, *this); }
