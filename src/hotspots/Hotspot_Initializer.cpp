// The per-kind set-up table, the top bar, audio loading, POV aiming and the
// automatic transition. Companion steps of other components (polygons,
// galleries, questions, the video panel) are called through the interaction
// stand-in or left to those components, which extend these hooks.
#include "hotspots/Hotspot_Initializer.h"
#include "hotspots/HotspotPolygonMaker.h"

#include <cmath>
#include <filesystem>

#include "base/log.h"
#include "base/text.h"
#include "core/input/CameraManager.h"
#include "core/input/CardboardSwitcher.h"
#include "core/input/Oculus_Check.h"
#include "core/input/GazeProtocol.h"
#include "core/story/ScenesManager.h"
#include "hotspots/QuestionHotspotControls.h"
#include "engine/object.h"
#include "engine/rect_transform.h"
#include "engine/world.h"
#include "hotspots/Generic_Hotspot.h"
#include "hotspots/Hotspot_Func_And_Interaction.h"
#include "hotspots/HotspotsCreator.h"
#include "hotspots/ImageGalleryControls.h"
#include "hotspots/VideoControls.h"
#include "hotspots/hotspot_text.h"
#include "platform/files/checked_path.h"

using hotspots::HotspotPlatform;

namespace {

constexpr float kAutoTransitFirst = 10.0f;   // seconds after set-up
constexpr float kAutoTransitRecheck = 0.5f;  // while the scene video still plays
// Seconds between two looks at the audio request in Download_Clip, so a finished clip is picked up
// about 0.1 seconds late at worst, plus the frame it falls in.
constexpr float kClipPoll = 0.1f;

// Turns `target` towards `point` about the vertical axis only: (0, yaw, 0).
void face_yaw(engine::Transform& target, engine::Vec3 point) {
    // The height difference is ignored and the result is written as a world rotation, so any pitch
    // or roll the target had is lost. An offset of (1, 5, 1) gives atan2(1, 1), a yaw of 45
    // degrees; straight along +z gives 0 and along +x gives 90.
    const engine::Vec3 towards = point - target.position();
    // With no horizontal offset there is no heading to take: atan2(0, 0) would yield 0 and swing
    // the target round to +z, so its rotation is left alone.
    if (std::fabs(towards.x) < 1e-6f && std::fabs(towards.z) < 1e-6f) return;  // straight above or below
    const float yaw = std::atan2(towards.x, towards.z) * 180.0f / 3.14159265358979f;
    target.set_rotation(engine::Quat::euler(0.0f, yaw, 0.0f));
}

// The rig of a camera object: its grandparent, or its parent without one.
engine::Object* rig_of(engine::Object* camera) {
    // A null camera or one without a parent has no rig, so callers must be ready for null. The
    // camera itself is never returned.
    if (!camera || !camera->parent()) return nullptr;
    return camera->parent()->parent() ? camera->parent()->parent() : camera->parent();
}

}  // namespace

// The names are the strings that invoke() is given further down, so renaming "Auto_Transit" or
// "PlayAudio_Again" here means changing those calls too.
void Hotspot_Initializer::register_methods(engine::MethodTable& table) {
    table.add("PlayAudio_Again", &Hotspot_Initializer::PlayAudio_Again);
    table.add("Auto_Transit", &Hotspot_Initializer::Auto_Transit);
    table.add("On_Hovering", &Hotspot_Initializer::On_Hovering);
}

// Three outcomes: an error when the hotspot is gone or its kind's step failed, true when a step
// ran, and false when the kind has nothing to set up here. The Init methods dereference
// generic_hotspot without testing it, so they rely on the check made here.
base::Result<bool> Hotspot_Initializer::Setup_For_Kind() {
    Generic_Hotspot* hs = generic_hotspot.get();
    if (!hs) return base::make_error(base::ErrorKind::Internal, "initializer without its hotspot");
    base::Status status = base::Status::success();
    switch (hs->hotspot_type) {
        case Hotspot_Type::POV:
            status = Init_POV();
            break;
        case Hotspot_Type::TRANSITION:
            status = Init_TRANSITION();
            break;
        case Hotspot_Type::AUTO_TRANSITION:
            status = Init_AUTO_TRANSITION();
            break;
        case Hotspot_Type::INFO:
            status = Init_INFO();
            break;
        case Hotspot_Type::INFO_TXT_ONLY:
            status = INFO_TXT_ONLY();
            break;
        case Hotspot_Type::URL:
            status = Init_URL();
            break;
        case Hotspot_Type::GUID_POINT:
            status = Init_GUID_POINT();
            break;
        case Hotspot_Type::BG_AUDIO:
            status = Init_BG_AUDIO();
            break;
        case Hotspot_Type::SPATIAL_AUDIO:
            status = Init_SPATIAL_AUDIO();
            break;
        case Hotspot_Type::VIDEO_LOOP:
            status = Init_VIDEO_LOOP();
            break;
        case Hotspot_Type::VIDEO_STOP_AUTO_PLAY:
            status = Init_VIDEO_STOP_AUTO_PLAY();
            break;
        case Hotspot_Type::IMAGE:
            status = Init_IMAGE();
            break;
        case Hotspot_Type::IMAGE_ONLY:
            status = Init_IMAGE_ONLY();
            break;
        case Hotspot_Type::TEXT_ON_CANVAS:
            status = Init_TEXT_On_Canvas();
            break;
        // The texture is borrowed from the creator and handed back in on_destroy. Without a
        // creator the video is set up with a null texture and a null canvas.
        case Hotspot_Type::VIDEO: {
            HotspotsCreator* owner = creator.get();
            status = Init_VIDEO(owner ? owner->Fetch_Rendering_Texture() : nullptr, owner ? &owner->object() : nullptr);
            break;
        }
        case Hotspot_Type::QUESTION:
            status = Init_QUESTION();
            break;
        case Hotspot_Type::H5P:
            status = Init_H5P();
            break;
        case Hotspot_Type::FINISH:
            status = Init_FINISH();
            break;
        // These two kinds leave before any step runs. There is no default label, so a new kind
        // needs its own case; without one it would fall out of the switch with a success status
        // and be reported as set up.
        case Hotspot_Type::NONE:
        case Hotspot_Type::HTML:
            return false;
    }
    if (!status.ok()) return status.error();
    return true;
}

// ---- Shared steps ----

void Hotspot_Initializer::icon() {
    if (Generic_Hotspot* hs = generic_hotspot.get()) hs->Hotspot_Icon_Setup();
}

// A hotspot whose record carries a polygon becomes a coloured area.
void Hotspot_Initializer::polygon() {
    // An empty polygon means the hotspot keeps just its icon. An existing maker component is
    // reused, so a second call does not add another one to the object.
    Generic_Hotspot* hs = generic_hotspot.get();
    if (!hs || hs->polygon.empty()) return;
    HotspotPolygonMaker* maker = hs->object().get_component<HotspotPolygonMaker>();
    if (!maker) maker = &hs->object().add_component<HotspotPolygonMaker>();
    maker->Generate_Polygon_Hotspot(*hs);
}

void Hotspot_Initializer::auto_open() {
    if (Hotspot_Func_And_Interaction* interaction = hotspot_func_and_interaction.get()) interaction->Auto_Open();
}

void Hotspot_Initializer::off() {
    if (Hotspot_Func_And_Interaction* interaction = hotspot_func_and_interaction.get()) interaction->Turn_Off_Hotspot();
}

// The name is stored as text and sent to the hotspot's object on a click, so it must match a
// registered method exactly. Kinds that never call this keep whatever name the interaction already
// holds.
static void set_click(Hotspot_Initializer& self, const char* name) {
    if (Hotspot_Func_And_Interaction* interaction = self.hotspot_func_and_interaction.get())
        interaction->function_name_to_trigger = name;
}

// ---- The kinds ----

base::Status Hotspot_Initializer::Init_POV() {
    // A POV hotspot serves as a target: its position decides where the camera looks, after which
    // the hotspot itself is hidden.
    aim_pov();
    off();
    return base::Status::success();
}

base::Status Hotspot_Initializer::Init_TRANSITION() {
    set_click(*this, "Load_Next_Media");
    icon();
    // The same action is reached two ways: a click sends it by name, while the gaze takes this
    // delegate, which On_Hovering hands to the gaze system.
    if (Hotspot_Func_And_Interaction* interaction = hotspot_func_and_interaction.get())
        open_hotspot_callback += Callback_Delegate(*interaction, &Hotspot_Func_And_Interaction::Load_Next_Media);
    polygon();
    return base::Status::success();
}

base::Status Hotspot_Initializer::Init_AUTO_TRANSITION() {
    // Nothing is clicked for this kind. The first check comes 10 seconds after set-up, and
    // Auto_Transit then decides whether to move on or to ask again.
    invoke("Auto_Transit", kAutoTransitFirst);
    off();
    return base::Status::success();
}

base::Status Hotspot_Initializer::Init_INFO() {
    set_click(*this, "Open_Popup");
    icon();
    // Click and gaze differ for this kind: the click sends Open_Popup, while the gaze delegate
    // calls Start_Browser.
    if (Hotspot_Func_And_Interaction* interaction = hotspot_func_and_interaction.get())
        open_hotspot_callback += Callback_Delegate(*interaction, &Hotspot_Func_And_Interaction::Start_Browser);
    auto_open();
    polygon();
    return base::Status::success();
}

base::Status Hotspot_Initializer::INFO_TXT_ONLY() {
    Generic_Hotspot& hs = *generic_hotspot;
    set_click(*this, "Open_Popup");
    icon();
    // A size that does not parse returns the error from here. By then the click method and icon
    // are in place, but the text, panel size, automatic open, top bar and polygon are not.
    VIEWER_TRY_ASSIGN(float size, hotspots::setup_float(hs.title_size, "title_size"));
    if (engine::Text* text = hs.info_22_panel_txt.get()) {
        text->text = hs.popup_text;
        // The cast applies before the multiplication, so a fraction in the size is dropped first:
        // 2.8 becomes 2 and gives a font size of 42.
        text->font_size = static_cast<int>(size) * 21;
        text->color = hs.context_text_color;
    }
    // The background is 20 units larger than the record in both directions, and the top bar must
    // use the same width to line up with it: a 400 by 300 record gives a 420 by 320 background and
    // a 420 wide bar.
    const float w = static_cast<float>(hs.width);
    const float h = static_cast<float>(hs.height);
    engine::Image* bg = hs.info_22_panel_bg.get();
    if (bg) {
        bg->color = hs.bg_rgb_color;
        if (auto* rect = bg->object().get_component<engine::RectTransform>()) rect->set_size({w + 20.0f, h + 20.0f});
    }
    auto_open();
    if (bg) Setup_Top_Bar(&bg->transform(), w + 20.0f, 50.0f);
    polygon();
    return base::Status::success();
}

base::Status Hotspot_Initializer::Init_URL() {
    set_click(*this, "Open_Popup");
    icon();
    auto_open();
    polygon();
    return base::Status::success();
}

base::Status Hotspot_Initializer::Init_GUID_POINT() {
    Generic_Hotspot& hs = *generic_hotspot;
    off();
    engine::Object* canvas = nullptr;
    if (HotspotsCreator* owner = creator.get()) {
        // The desktop indicator canvas is tested second, so it wins when both exist. With neither,
        // the indicator service is called with a null canvas.
        if (engine::Object* reticle = owner->reticle_canvas.get()) canvas = reticle;
        if (engine::Object* desktop = owner->windows_indicator_canvas.get()) canvas = desktop;
    }
    hs.off_screen_indicator_canvas = engine::Weak<engine::Object>(canvas);
    // The indicator is held weakly here, yet on_destroy destroys it explicitly, since it would not
    // go away with this handle.
    hs.off_screen_indicator = engine::Weak<engine::Object>(hs.svc().indicator.show(hs, canvas));
    return base::Status::success();
}

base::Status Hotspot_Initializer::Init_BG_AUDIO() {
    off();
    // A missing file does not fail the set-up: Initialize_Audio shows its own error pop-up and
    // returns, and the icon and polygon are still made.
    Initialize_Audio();
    icon();
    polygon();
    return base::Status::success();
}

base::Status Hotspot_Initializer::Init_SPATIAL_AUDIO() {
    set_click(*this, "Open_Popup");
    icon();
    // Loading is started before auto_open, but it runs as a routine, so the hotspot can be opened
    // while its clip is still on the way.
    Initialize_Audio();
    if (Hotspot_Func_And_Interaction* interaction = hotspot_func_and_interaction.get())
        open_hotspot_callback += Callback_Delegate(*interaction, &Hotspot_Func_And_Interaction::Open_Popup);
    auto_open();
    polygon();
    return base::Status::success();
}

base::Status Hotspot_Initializer::Init_VIDEO_LOOP() {
    // This kind acts on the scene's own media through the player, with no click method, icon or
    // pop-up of its own.
    generic_hotspot->svc().player.set_scene_media_looping();
    off();
    return base::Status::success();
}

base::Status Hotspot_Initializer::Init_VIDEO_STOP_AUTO_PLAY() {
    icon();
    // The scene media is held from set-up on, and the click method set next is what lets the
    // viewer resume it. There is no automatic open, which would defeat the pause.
    generic_hotspot->svc().player.pause_for_stop_auto_play();
    set_click(*this, "Resume_360_Video");
    return base::Status::success();
}

base::Status Hotspot_Initializer::Init_IMAGE() {
    Generic_Hotspot& hs = *generic_hotspot;
    set_click(*this, "Open_Popup");
    icon();
    // The gallery is prepared before auto_open, so that a pop-up opening at once already has its
    // images set up.
    if (ImageGalleryControls* gallery = hs.image_gallery_controls.get())
        gallery->Prepare_Image_Gallery();
    auto_open();
    if (engine::RectTransform* bg = hs.image_gallery_bg.get())
        Setup_Top_Bar(&bg->transform(), static_cast<float>(hs.width) + 30.0f, 50.0f);
    polygon();
    return base::Status::success();
}

base::Status Hotspot_Initializer::Init_IMAGE_ONLY() {
    Generic_Hotspot& hs = *generic_hotspot;
    // The bar is switched off and Setup_Top_Bar is not called for this kind, because that method
    // would switch it on again.
    if (engine::RectTransform* bar = hs.top_bar_transform.get()) bar->object().set_active(false);
    // The record's own value is overwritten, and this must come before auto_open() below. The kind
    // gets no icon and no click method here, so it depends on opening by itself.
    hs.auto_open = 1;
    if (ImageGalleryControls* gallery = hs.image_gallery_controls.get())
        gallery->Prepare_Image_Gallery();
    auto_open();
    return base::Status::success();
}

base::Status Hotspot_Initializer::Init_TEXT_On_Canvas() {
    Generic_Hotspot& hs = *generic_hotspot;
    // The steps sit in a lambda because VIEWER_TRY_ASSIGN returns from the enclosing function on
    // failure. That ends the lambda alone, and the method can still log the reason and carry on.
    auto guarded = [&]() -> base::Status {
        base::log_debug("Init_TEXT_On_Canvas");
        off();
        set_click(*this, "Open_Popup");
        VIEWER_TRY_ASSIGN(int size, hotspots::setup_int(hs.title_size, "title_size"));
        if (engine::Text* text = hs.info_22_panel_txt.get()) {
            text->text = hs.popup_text;
            text->font_size = size * 21;
            text->color = hs.Text_To_Color(hs.title__txt_color);
        }
        engine::Image* bg = hs.info_22_panel_bg.get();
        if (bg) bg->color = hs.bg_rgb_color;
        // Read again, as written: quotes stay and nothing is subtracted.
        std::vector<std::string> parts = base::split(hs.additional_data, '|');
        // Data of "640|480" gives a panel of 660 by 500. With any other number of parts, the width
        // and height already in the record are used.
        if (parts.size() == 2) {
            // The record is written as each part parses, so a good width followed by a bad height
            // leaves the new width stored and the panel not resized.
            VIEWER_TRY_ASSIGN(hs.width, hotspots::setup_int(parts[0], "the size's width"));
            VIEWER_TRY_ASSIGN(hs.height, hotspots::setup_int(parts[1], "the size's height"));
        }
        if (bg)
            if (auto* rect = bg->object().get_component<engine::RectTransform>())
                rect->set_size({static_cast<float>(hs.width) + 20.0f, static_cast<float>(hs.height) + 20.0f});
        // The panel is switched on directly, since the hotspot was turned off above and this kind
        // does not call auto_open.
        if (engine::RectTransform* panel = hs.info_22_panel_rect.get()) panel->object().set_active(true);
        polygon();
        return base::Status::success();
    };
    // A failure is logged and reported upwards as success, so one unreadable number does not make
    // Setup_For_Kind return an error. Steps done before the failure stay done; the panel
    // activation and polygon after it are skipped.
    if (base::Status status = guarded(); !status.ok()) base::log_debug("Init_TEXT_ONLY_____" + status.error().reason);
    return base::Status::success();
}

base::Status Hotspot_Initializer::Init_VIDEO(engine::TextureHandle texture, engine::Object* vide_canvas_hs_creator) {
    Generic_Hotspot& hs = *generic_hotspot;
    // Kept in the member because on_destroy must return this same texture to the creator. The
    // parameter is empty after the move, so the code below uses the member.
    render_texture = std::move(texture);
    // The panel's open (the interaction's) starts an auto-play video through
    // VideoControls::Play_If_Auto_Play.
    if (auto* controls = hs.object().get_component<VideoControls>())
        controls->Initialize_Video(render_texture, vide_canvas_hs_creator);
    set_click(*this, "Open_Popup");
    icon();
    auto_open();
    polygon();
    if (engine::RectTransform* bg = hs.video_plane_bg.get())
        Setup_Top_Bar(&bg->transform(), static_cast<float>(hs.width) + 20.0f, 50.0f);
    return base::Status::success();
}

base::Status Hotspot_Initializer::Init_QUESTION() {
    Generic_Hotspot& hs = *generic_hotspot;
    set_click(*this, "Open_Popup");
    icon();
    // The question's controls build the hotspot's polygon with their rows.
    if (QuestionHotspotControls* controls = hs.question_hotspot_controls.get()) controls->Init();
    polygon();
    // The pop-up opens after Init and polygon, so the question's controls are built by the time it
    // can show.
    auto_open();
    if (engine::RectTransform* panel = hs.question_panel_bg.get())
        Setup_Top_Bar(&panel->transform(), static_cast<float>(hs.width), 50.0f);
    return base::Status::success();
}

base::Status Hotspot_Initializer::Init_H5P() {
    set_click(*this, "Open_Popup");
    icon();
    auto_open();
    polygon();
    return base::Status::success();
}

base::Status Hotspot_Initializer::Init_FINISH() {
    set_click(*this, "Open_Popup");
    // Unlike the URL and H5P kinds, this one has no auto_open step, so set-up alone does not open
    // it.
    icon();
    polygon();
    return base::Status::success();
}

// ---- Top bar ----

void Hotspot_Initializer::Setup_Top_Bar(engine::Transform* parent, float bar_width, float bar_height) {
    // Without a hotspot or a bar this does nothing, so kinds can call it freely. A null parent
    // leaves the bar where it is in the hierarchy but still resets and sizes it.
    Generic_Hotspot* hs = generic_hotspot.get();
    if (!hs) return;
    engine::RectTransform* bar = hs->top_bar_transform.get();
    if (!bar) return;
    bar->object().set_active(true);
    if (parent) bar->object().set_parent(&parent->object(), true);
    // Local scale and rotation are relative to the parent, so they are reset after the bar has
    // moved under the new one. The position is not touched here.
    bar->transform().set_local_scale(engine::Vec3::one());
    bar->transform().set_local_rotation(engine::Quat::identity());
    // The bar's collider is the bar's rect (the layout fits it), so the bar
    // takes the pointer exactly where it is drawn.
    bar->set_size({bar_width, bar_height});
}

// ---- POV ----

void Hotspot_Initializer::aim_pov() {
    Generic_Hotspot& hs = *generic_hotspot;
    const engine::Vec3 target = hs.transform().position();
    const bool zoom = ScenesManager::ins &&
                      ScenesManager::ins->current_hotspot_transition_type == Hotspot_Transition_Type::ZOOM_IN_AND_OUT;
    CameraManager* cameras = CameraManager::ins.get();
    // rig_of may give null, which leaves pov_camera empty and lets the main camera's rig be tried
    // next.
    if (cameras) pov_camera = engine::Weak<engine::Object>(rig_of(cameras->active_cam_transform.get()));
    if (!pov_camera) {
        engine::Camera* main = world().main_camera();
        if (main) pov_camera = engine::Weak<engine::Object>(rig_of(&main->object()));
    }
    // Without a camera manager the platform decides what turns: the active camera object itself on
    // Oculus, the rig on Windows. On other platforms the view stays as it is.
    if (!cameras) {
        if (hs.svc().platform == HotspotPlatform::OCULUS) {
            if (Oculus_Check* check = Oculus_Check::ins.get())
                if (engine::Object* active = check->active_cam.get()) {
                    face_yaw(active->transform(), target);
                    // The move must follow the turn. Once the camera stands at the target the
                    // offset is zero, and face_yaw would return without turning it.
                    if (zoom) active->transform().set_position(target);
                }
        } else if (hs.svc().platform == HotspotPlatform::WINDOWS) {
            if (engine::Object* rig = pov_camera.get()) face_yaw(rig->transform(), target);
        }
        return;
    }
    CardboardSwitcher* views = CardboardSwitcher::ins.get();
    if (!views) return;
    engine::Object* camera = cameras->active_cam_transform.get();
    // In panorama the whole view is set: the grandparent takes the yaw and the two levels below
    // are cleared. Otherwise a camera left at a local yaw of 30 under a rig turned to 90 would
    // look towards 120. The zoom's move is not applied in this mode.
    if (views->view_mode == View_Mode::PANORAMA) {
        if (!camera || !camera->parent()) return;
        if (engine::Object* grandparent = camera->parent()->parent()) face_yaw(grandparent->transform(), target);
        camera->parent()->transform().set_local_rotation(engine::Quat::identity());
        camera->transform().set_local_rotation(engine::Quat::identity());
    } else if (engine::Object* rig = pov_camera.get()) {
        // Outside panorama only the rig turns, so whatever rotation the camera has below it is
        // added to this yaw. The turn again comes before the move, which would leave no direction
        // to face.
        face_yaw(rig->transform(), target);
        if (zoom) rig->transform().set_position(target);
    }
}

// ---- Automatic transition ----

void Hotspot_Initializer::Auto_Transit() {
    Generic_Hotspot* hs = generic_hotspot.get();
    if (!hs) return;
    const auto& player = hs->svc().player;
    // A video paused by the viewer waits too: only an image scene or a
    // finished video moves on.
    if (player.video_is_playing() || player.media_paused() || player.paused_by_viewer()) {
        // Each check schedules the next one. If the first check at 10 seconds finds a video that
        // ends at 12.3, the one at 12.5 moves on.
        invoke("Auto_Transit", kAutoTransitRecheck);
        return;
    }
    // Drops any check still pending, so that a second one cannot start the transition again.
    cancel_invoke("Auto_Transit");
    if (Hotspot_Func_And_Interaction* interaction = hotspot_func_and_interaction.get())
        interaction->Load_Next_Media_AT();
}

// ---- Audio ----

void Hotspot_Initializer::Initialize_Audio() {
    Generic_Hotspot& hs = *generic_hotspot;
    std::string file_name;
    // For audio kinds popup_text carries a media id, not text to show. An empty one is read as id
    // 0, and one that does not parse leaves file_name empty.
    auto media_id = base::parse_int32(hs.popup_text.empty() ? std::string("0") : hs.popup_text);
    if (media_id.ok() && ScenesManager::ins && ScenesManager::ins->current_story &&
        ScenesManager::ins->current_story->_mediaList) {
        for (const auto& record : ScenesManager::ins->current_story->_mediaList->media_List)
            if (record && record->id == media_id.value()) {
                // Just the last part of the address is kept, so "sounds/birds.mp3" becomes
                // "birds.mp3" inside the story's media folder. The first record with the id wins.
                file_name = std::string(base::after_last(record->downloadURL.value_or(""), '/'));
                break;
            }
    }
    const std::string path = hs.story_folder() + "/media/Media/" + file_name;
    const bool mobile = hs.svc().platform == HotspotPlatform::ANDROID || hs.svc().platform == HotspotPlatform::IOS;
    // The player is given a file URL on Android and iOS and a plain path elsewhere. The existence
    // check below uses the plain path in both cases.
    hs.audio_clip_path = mobile ? platform::file_url(path) : path;
    // "." and ".." are folders, never a clip: only a regular file counts.
    std::error_code error;
    // An empty name, from an unknown id, ends up here too, since the path then names a folder. The
    // error_code overload keeps a file system failure from throwing; it counts as a missing file.
    if (!platform::check_path_component(file_name).ok() || !std::filesystem::is_regular_file(path, error)) {
        hs.svc().shell.pop_up_error(hs, "10");
        base::log_debug("AUDIO Missing " + path);
        return;
    }
    // Must be set before the routine starts, because Download_Clip polls while this flag holds and
    // would otherwise end at once.
    hs.downloading_clip = true;
    start_routine(Download_Clip());
    // Background audio joins the creator's resume list as soon as loading starts, before it is
    // known whether the clip decodes.
    if (hs.hotspot_type == Hotspot_Type::BG_AUDIO)
        if (HotspotsCreator* owner = creator.get()) owner->add_media_to_resume(hs);
}

engine::Routine Hotspot_Initializer::Download_Clip() {
    // The routine ends with this component; the hotspot's record shares its
    // object, so it lives as long.
    Generic_Hotspot& hs = *generic_hotspot;
    hs.www_clip = hs.svc().audio.request_clip(hs.audio_clip_path, hs.svc().platform == HotspotPlatform::WINDOWS);
    // Clearing the flag from elsewhere stops the polling at the next pass, and the clip is then
    // not taken.
    while (hs.downloading_clip) {
        // A null request counts as finished, so it reaches the branch below for no clip instead of
        // being polled forever.
        if (!hs.www_clip || hs.www_clip->finished()) {
            hs.downloading_clip = false;
            std::shared_ptr<hotspots::AudioClip> clip = hs.www_clip ? hs.www_clip->take_clip() : nullptr;
            if (!clip) {
                // A clip that does not decode is no loaded audio: nothing to
                // pause, nothing to record.
                base::log_warning("AUDIO did not decode " + hs.audio_clip_path + ": " +
                                  (hs.www_clip ? hs.www_clip->error() : std::string("no request")));
                co_return;
            }
            clip->name = hs.title;
            hs.audio_clip = clip;
            // An existing source is reused and just given the new clip.
            if (!hs.audio_source_3D) hs.audio_source_3D = hs.svc().audio.make_source();
            if (hs.audio_source_3D) {
                hs.audio_source_3D->set_clip(clip);
                // Background audio starts the moment it is loaded, with no spatial blend. A
                // spatial clip is attached to its source and left silent here.
                if (hs.hotspot_type == Hotspot_Type::BG_AUDIO) {
                    hs.audio_source_3D->set_spatial_blend(0.0f);
                    hs.audio_source_3D->play();
                }
                // Only background audio loops by itself; a spatial clip plays
                // (and loops) once its hotspot is opened.
                if (hs.hotspot_type == Hotspot_Type::BG_AUDIO && hs.is_looping == "1" && hs.audio_source_3D->has_clip())
                    invoke("PlayAudio_Again", clip->length + 1.0f);
            }
            // The hotspot is listed as pausable once a clip has decoded, and weakly, so the list
            // does not keep it alive.
            if (HotspotsCreator* owner = creator.get())
                owner->pausable_media.push_back(engine::Weak<Generic_Hotspot>(hs));
            hs.svc().shell.add_action("LOAD_AUDIO", "ID", base::format_int(hs.hotspot_id));
            co_return;
        }
        co_await engine::wait_seconds(kClipPoll);
    }
}

void Hotspot_Initializer::PlayAudio_Again() {
    Generic_Hotspot* hs = generic_hotspot.get();
    if (!hs || !hs->audio_source_3D) return;
    hs->audio_source_3D->play();
    // Looping is a chain of delayed calls, each arranging the next. For a 30 second clip the first
    // replay comes 31 seconds after loading and later ones every 30 seconds. The setting is read
    // on each pass, so changing it from "1" ends the chain after the current play.
    if (hs->is_looping == "1" && hs->audio_source_3D->has_clip() && hs->audio_clip)
        invoke("PlayAudio_Again", hs->audio_clip->length);
}

// ---- Hover, cameras, clean-up ----

void Hotspot_Initializer::On_Hovering() {
    // Kinds that added no callback leave the gaze's current action untouched. In this set-up the
    // transition, info and spatial audio kinds add one.
    if (open_hotspot_callback.empty()) return;
    gaze::place(gaze::Placement::Replace, open_hotspot_callback);
}

std::vector<engine::Camera*> Hotspot_Initializer::ValidCameras() const {
    std::vector<engine::Camera*> valid;
    // The pointers are borrowed from the world, so the list is for immediate use and should not be
    // stored. It may be empty.
    for (engine::Camera* camera : world().cameras())
        if (camera->is_active_and_enabled() && camera->target_eye != engine::TargetEye::None) valid.push_back(camera);
    return valid;
}

void Hotspot_Initializer::on_destroy() {
    // Done first, so that no delayed Auto_Transit or PlayAudio_Again is left pending for a
    // component that is going away.
    cancel_all_invokes();
    Generic_Hotspot* hs = generic_hotspot.get();
    // The texture goes back before the hotspot is looked at, so it is returned even when the
    // hotspot is already gone. Without a creator the handle is simply dropped.
    if (render_texture)
        if (HotspotsCreator* owner = creator.get()) owner->Return_Rendering_Texture(render_texture);
    render_texture.reset();
    if (!hs || hs->hotspot_type != Hotspot_Type::GUID_POINT) return;
    // The loop walks a copy of the child list, because destroying a child may change the list
    // being walked.
    if (engine::Camera* main = world().main_camera())
        for (engine::Object* child : std::vector<engine::Object*>(main->object().children()))
            if (child->name() == "IndicatorsParentObject") child->destroy();
    if (engine::Object* indicator = hs->off_screen_indicator.get()) indicator->destroy();
    hs->off_screen_indicator.reset();
}
