// The player driver's steps. Waits are delayed calls by method name
// ("Initialize_Sphere_Media", "Play_Video"), so they die with the scene.
#include "core/player/Offline_Player_Manager.h"

#include <cmath>
#include <cstdio>

#include "base/log.h"
#include "base/text.h"
#include "core/input/GazeProtocol.h"
#include "core/player/NavigationList.h"
#include "core/player/NavigationMap.h"
#include "core/shell/AnalyticsManager.h"
#include "core/shell/Notify.h"
#include "core/story/ScenesManager.h"
#include "engine/camera.h"
#include "engine/object.h"
#include "engine/singleton.h"
#include "engine/world.h"
#include "platform/files/file_system.h"

// Weak, so it reads null once the player component is gone; the pins and rows of the navigation
// map test it before each use.
engine::Weak<Offline_Player_Manager> Offline_Player_Manager::ins;

namespace {

// Set-up starts this long after start(), so a request to open the navigation can arrive first;
// Open_Navigation remembers it until set-up is done.
constexpr float kSetUpDelaySeconds = 0.5f;
// Also the amount added to prepare_waited_ on each try. Both uses must share one value for the
// give-up limit to be measured in seconds.
constexpr float kPlayRetrySeconds = 0.5f;
constexpr float kSampleSeconds = 0.5f;
// The end test may hold only once this much non-sample frame time has
// passed, so a video that has not started yet is not taken as finished.
constexpr float kEndBufferSeconds = 2.0f;
// A 60 s video counts as ended from 59.9 s on, so a final time slightly short of the length still
// passes.
constexpr double kEndMarginSeconds = 0.1;

// A video file's key: its name up to the first "_" (what follows is the
// resolution downloaded), or its name without the extension when it has none.
std::string video_key(const std::string& name) {
    const std::size_t underscore = name.find('_');
    if (underscore != std::string::npos) return name.substr(0, underscore);
    return name.substr(0, name.rfind('.'));
}

// Null when the session, its export or the story is absent; current_navigation builds on it and
// passes that null on.
story* current_story_record() {
    ScenesManager* session = ScenesManager::ins.get();
    if (!session || !session->scene_export || !session->scene_export->_story) return nullptr;
    return session->scene_export->_story.get();
}

const navigation* current_navigation() {
    story* record = current_story_record();
    return record ? record->_navigation.get() : nullptr;
}

// The anchored x of a rectangle whose object was just moved by its
// transform: its local x less the anchor reference point's.
float anchored_x_after_move(engine::RectTransform& rect) {
    // The local x must be read first, because the next step overwrites it: the rectangle is parked
    // at anchored x 0 to find where its reference point lies, then put back. A local x of 30 with
    // the reference at -70 gives an anchored x of 100.
    float local_x = rect.transform().local_position().x;
    engine::Vec2 anchored = rect.anchored_position();
    rect.set_anchored_position({0.0f, anchored.y});
    float reference_x = rect.transform().local_position().x;
    rect.set_anchored_position({local_x - reference_x, anchored.y});
    return local_x - reference_x;
}

// Climbs three levels and gives null when the chain is shorter, in which case Setup_Positions
// leaves the parent as it is.
engine::Object* great_grandparent(engine::Object& object) {
    engine::Object* p = object.parent();
    if (p) p = p->parent();
    if (p) p = p->parent();
    return p;
}

}  // namespace

// Delayed calls find their method by name, so "Play_Video" and "Initialize_Sphere_Media" here must
// match the strings passed to invoke.
void Offline_Player_Manager::register_methods(engine::MethodTable& table) {
    table.add("Initialize_Sphere_Media", &Offline_Player_Manager::Initialize_Sphere_Media);
    table.add("Play_Video", &Offline_Player_Manager::Play_Video);
    table.add("Pause_Video", &Offline_Player_Manager::Pause_Video);
    table.add("Pause_Sphere_Media", &Offline_Player_Manager::Pause_Sphere_Media);
    table.add("Resume_Sphere_Media", &Offline_Player_Manager::Resume_Sphere_Media);
    table.add("Open_Navigation", &Offline_Player_Manager::Open_Navigation);
    table.add("Close_Navigation", &Offline_Player_Manager::Close_Navigation);
    table.add("Open_Video_Controls", &Offline_Player_Manager::Open_Video_Controls);
    table.add("Close_Video_Controls", &Offline_Player_Manager::Close_Video_Controls);
    table.add("Change_Video_Time", &Offline_Player_Manager::Change_Video_Time);
    table.add("Change_Video_Time_Gaze", &Offline_Player_Manager::Change_Video_Time_Gaze);
    table.add("Change_Video_Time_Controller", &Offline_Player_Manager::Change_Video_Time_Controller);
    table.add("On_Hover_Open_Nav", &Offline_Player_Manager::On_Hover_Open_Nav);
    table.add("On_Hovering", &Offline_Player_Manager::On_Hovering);
    table.add("On_Hovering_Play", &Offline_Player_Manager::On_Hovering_Play);
    table.add("On_Hovering_Pause", &Offline_Player_Manager::On_Hovering_Pause);
    table.add("On_Hover_Open_Video_Controls", &Offline_Player_Manager::On_Hover_Open_Video_Controls);
    table.add("On_Hover_Close_Video_Controls", &Offline_Player_Manager::On_Hover_Close_Video_Controls);
    table.add("Off_Hovering", &Offline_Player_Manager::Off_Hovering);
}

// Looked up afresh on each call, since the session's index belongs to the session and not to this
// player. Null without a session, for an index outside the list or for an empty slot, so callers
// must check.
const Scene* Offline_Player_Manager::current_scene() {
    ScenesManager* session = ScenesManager::ins.get();
    if (!session) return nullptr;
    int index = session->current_scene_index;
    if (index < 0 || index >= static_cast<int>(session->scenes.size())) return nullptr;
    return session->scenes[static_cast<std::size_t>(index)].get();
}

void Offline_Player_Manager::awake() { engine::claim_first(ins, *this); }

void Offline_Player_Manager::start() {
    const Scene* scene = current_scene();
    if (!scene) {
        base::log_warning("player: the story session has no scene to show");
        return;
    }
    // A scene image decodes, and its GPU storage is made, while the scene
    // sets up; Initialize_Sphere_Media then shows it without waiting for the
    // whole decode.
    if (scene->scene_type.value_or("") == "IMAGE") {
        Load_Media_File();
        if (path && !path->empty()) {
            seams.decode_image_ahead(*path);
            seams.prepare_image(*path);
        }
    }
    invoke("Initialize_Sphere_Media", kSetUpDelaySeconds);
    // The scene being shown, so the event says which scene was entered.
    if (AnalyticsManager* analytics = AnalyticsManager::ins.get())
        analytics->Add_Action("LOAD_SCENE", "GUID", base::format_int(scene->id), "", "");
}

void Offline_Player_Manager::update() {
    if (vp) {
        vp->update();
        if (auto frame = vp->frame()) video_texture_.refresh(*frame);
    }
    double time = vp ? vp->time() : 0.0;
    double length = vp ? vp->length() : 0.0;
    float dt = world().delta_time();

    if (_video_cnt < kSampleSeconds) {
        _video_cnt += dt;
        buffer_seconds += dt;
        // Time over length; an unknown length (0) leaves the slider at 0.
        if (time_slider) time_slider->set_value(length > 0.0 ? static_cast<float>(time / length) : 0.0f);
        return;
    }
    _video_cnt = 0.0f;
    if (current_time_label) current_time_label->text = BeautifulTime(time);
    // The length is written when the video starts; a video resumed from an
    // automatic pause (a scene that waits for a hotspot) never starts that
    // way, and its length would read 0:00.
    if (total_time_label && length > 0.0) total_time_label->text = BeautifulTime(length);
    bool playing = vp && vp->is_playing();
    if (!playing && time >= length - kEndMarginSeconds && buffer_seconds > kEndBufferSeconds) {
        finished = true;
        auto_paused = false;
        if (vp) vp->pause();
        show_play_control(true);
        seams.pause_dynamic_hotspots();
    }
    seams.update_time_state(static_cast<float>(time));
}

// ---- Media set-up ----

void Offline_Player_Manager::Initialize_Sphere_Media() {
    ScenesManager* session = ScenesManager::ins.get();
    const Scene* scene = current_scene();
    if (!session || !scene) return;
    session->in_story = true;
    Load_Media_File();
    const std::string type = scene->scene_type.value_or("");
    if (type == "IMAGE") {
        show(image_Sphere, true);
        seams.load_image(path.value_or(""));
        show(video_player_object, false);
    } else if (type == "VIDEO") {
        show(image_Sphere, false);
        if (!path || path->empty()) {
            show_missing_video();
        } else if (vp) {
            vp->set_address(*path);
            video_given_ = true;
            show(video_player_object, true);
            seams.show_video_texture(video_texture_.texture());
            vp->prepare();
            Play_Video();
        }
        seams.show_hotspot_container(true);
    }
    Setup_Positions();
    Initialize_Navigation_Map();
    media_set_up_ = true;
    // The session asks for the navigation as soon as the scene has loaded;
    // it opens once the panels it needs are set up.
    if (open_navigation_after_set_up_) {
        open_navigation_after_set_up_ = false;
        Open_Navigation();
    }
}

void Offline_Player_Manager::Load_Media_File() {
    ScenesManager* session = ScenesManager::ins.get();
    const Scene* scene = current_scene();
    if (!session || !scene) return;
    folder_path = session->story_path + "/media/Scene/";
    media_name = scene->media_name.value_or("");
    if (scene->scene_type.value_or("") == "IMAGE") {
        path = folder_path + media_name;
        return;
    }
    // The part before the first "_" names the video; what follows is the
    // resolution that was downloaded. A name without "_" is its own key.
    media_name = media_name.substr(0, media_name.find('_'));
    fi.clear();
    auto listing = platform::list_folder(folder_path);
    if (listing.ok()) {
        // Sorted by name, so the same file wins on every machine.
        for (const auto& entry : listing.value())
            if (entry.kind == platform::EntryKind::File) fi.push_back(folder_path + entry.name);
    }
    base::log_debug("RWQ " + std::to_string(fi.size()) + " FP " + folder_path + " fi element " +
                    (fi.empty() ? std::string() : fi.front()));
    if (media_name.empty()) return;  // an empty key would match every file
    // The scene's own file when it is there; else a file of the same key in
    // another resolution. Keys compare whole: scene 4 never plays 14_720.mp4.
    const std::string full_name = scene->media_name.value_or("");
    for (const std::string& file : fi) {
        if (file.substr(folder_path.size()) == full_name) {
            path = file;
            return;
        }
    }
    for (const std::string& file : fi) {
        base::log_debug("360 video name " + file + "MEDIA NAME " + media_name);
        // Only the file's own name counts: the story folder's name may hold
        // the key too.
        if (video_key(file.substr(folder_path.size())) == media_name) {
            path = file;
            return;
        }
    }
}

// Serves both a file that was not found and a video that failed to prepare. Without a notification
// panel the error reaches only the log.
void Offline_Player_Manager::show_missing_video() {
    if (Notify* notify = Notify::ins.get())
        notify->Pop_Up_Error("12", Notification_Type::ERROR, 0.0f);
    else
        base::log_warning("player: error 12 with no notification panel");
}

// ---- Video state machine ----

void Offline_Player_Manager::Hold_For_Hotspot() {
    if (!vp) return;
    if (!vp->is_playing() && !finished) held_for_hotspot = true;
    vp->pause();
    auto_paused = true;
}

void Offline_Player_Manager::Play_Video() {
    if (!vp || gave_up_preparing_ || !video_given_) return;
    // The automatic start of a scene held by a stop-auto-play hotspot: once
    // the video is ready it stands at its start, paused, and this retry ends.
    // The viewer's play (the hotspot's click, the play control) starts it.
    if (held_for_hotspot && vp->is_prepared()) {
        held_for_hotspot = false;
        ScenesManager* session = ScenesManager::ins.get();
        const float jump = session ? session->jump_time_for_next_scene : 0.0f;
        const double length = vp->length();
        vp->set_time(jump > 0.0f ? platform::clamp_video_time(jump, length) : 0.0);
        vp->pause();
        if (total_time_label) total_time_label->text = BeautifulTime(length);
        show_play_control(true);
        return;
    }
    if (!vp->is_prepared() || auto_paused || paused) {
        if (held_for_hotspot || (!paused && !auto_paused)) {
            // A prepare that failed (a corrupt file, an unsupported codec) or
            // never ends is an error for the viewer, not a retry for ever.
            if (vp->prepare_error() || prepare_waited_ >= kPrepareGiveUpSeconds) {
                if (vp->prepare_error())
                    base::log_warning("player: the video did not open: " + vp->prepare_error()->describe());
                else
                    base::log_warning("player: the video did not prepare in time");
                gave_up_preparing_ = true;
                vp->stop();
                show_missing_video();
                return;
            }
            if (!vp->is_preparing()) vp->prepare();
            prepare_waited_ += kPlayRetrySeconds;
            invoke("Play_Video", kPlayRetrySeconds);
            return;
        }
        show_play_control(false);
        seams.resume_dynamic_hotspots();
        vp->play();
    } else {
        double length = vp->length();
        if (time_slider) time_slider->set_value(0.0f);
        if (total_time_label) total_time_label->text = BeautifulTime(length);
        if (finished) {
            seams.reset_dynamic_hotspots();
            finished = false;
            base::log_debug("CRAP");
        }
        show_play_control(false);
        ScenesManager* session = ScenesManager::ins.get();
        float jump = session ? session->jump_time_for_next_scene : 0.0f;
        vp->set_time(jump > 0.0f ? platform::clamp_video_time(jump, length) : 0.0);
        seams.resume_dynamic_hotspots();
        vp->play();
        if (total_time_label) total_time_label->text = BeautifulTime(vp->length());
    }
    media_paused = false;
}

// Sets paused, which makes the next Play_Video resume in place instead of starting over.
void Offline_Player_Manager::Pause_Video() {
    show_play_control(true);
    if (vp) vp->pause();
    paused = true;
}

// Acts only on a video that is playing, and records the pause in media_paused. Because paused is
// left alone, this pause does not choose Play_Video's resume branch; Resume_Sphere_Media is the
// counterpart.
void Offline_Player_Manager::Pause_Sphere_Media() {
    if (!vp || !vp->is_playing()) return;
    vp->pause();
    media_paused = true;
    seams.pause_dynamic_hotspots();
    show_play_control(true);
}

// Goes by the decoder's own state, so a video that is stopped or still preparing is not started by
// a resume.
void Offline_Player_Manager::Resume_Sphere_Media() {
    if (!vp || !vp->is_paused()) return;
    media_paused = false;
    vp->play();
    seams.resume_dynamic_hotspots();
    show_play_control(false);
}

// ---- Time label ----

std::string Offline_Player_Manager::BeautifulTime(double absoluteSeconds) {
    // NaN, infinite and negative times would make the integer conversion below meaningless, so
    // they read as zero.
    if (!std::isfinite(absoluteSeconds) || absoluteSeconds < 0.0) return "0:00";
    // A duration rounded to the millisecond, read as clock components.
    double millis_total = std::round(absoluteSeconds * 1000.0);
    if (millis_total > 9.0e15) return "0:00";  // beyond exact integers: no clock reading
    // Rounding to milliseconds comes first, then the division cuts to whole seconds: 59.9996 s
    // becomes 60000 ms and reads "1:00", while 59.9 s reads "0:59".
    auto whole_seconds = static_cast<std::int64_t>(millis_total) / 1000;
    int seconds = static_cast<int>(whole_seconds % 60);
    int minutes = static_cast<int>((whole_seconds / 60) % 60);
    // Hours are a clock component, not a total, so 25 hours give 1. With an hour part only the
    // seconds are padded: 3905 s reads "1:5:05".
    int hours = static_cast<int>((whole_seconds / 3600) % 24);
    // The longest result is "23:59:59", eight characters, so the buffer cannot overflow.
    char text[32];
    if (absoluteSeconds >= 3600.0)
        std::snprintf(text, sizeof text, "%d:%d:%02d", hours, minutes, seconds);
    else
        std::snprintf(text, sizeof text, "%d:%02d", minutes, seconds);
    return text;
}

// ---- Seeking ----

void Offline_Player_Manager::Change_Video_Time() {
    engine::Camera* camera = world().main_camera();
    if (!camera) return;
    // Passing false moves only the video; the slider follows when update next computes it from the
    // decoder's time.
    seek_along(camera->screen_point_to_ray(world().input().mouse_position()), false);
}

void Offline_Player_Manager::Change_Video_Time_Gaze() {
    engine::Transform* head = seams.head_camera();
    // The head camera is preferred, with the main camera as the substitute; without either there
    // is no ray and no seek.
    if (!head) {
        engine::Camera* camera = world().main_camera();
        if (!camera) return;
        head = &camera->transform();
    }
    seek_along(engine::Ray{head->position(), head->forward()}, true);
}

void Offline_Player_Manager::Change_Video_Time_Controller() {
    engine::Object* controller = seams.active_controller();
    // The ray comes from the controller's first child, so a controller without children cannot
    // seek.
    if (!controller || controller->child_count() == 0) return;
    base::log_debug("ACTIVE CONTROLLER " + controller->name());
    engine::Transform& pointer = controller->child(0)->transform();
    seek_along(engine::Ray{pointer.position(), pointer.forward()}, true);
}

// Turns the point a ray hits into a place along the slide area, and that into a video time. A
// miss, or a missing marker, slide area or slider, leaves everything unchanged.
void Offline_Player_Manager::seek_along(const engine::Ray& ray, bool set_slider) {
    auto hit = world().ray_cast(ray, distance, layer_mask);
    if (!hit || !x_ref_anchor || !x_ref_rect || !handle_slide_area_rect || !time_slider) return;
    engine::Transform& marker = x_ref_anchor->transform();
    marker.set_position(hit->point);
    // Keeps only the position along the bar. The local x has to be read after the world move
    // above, since that move is what places it at the hit.
    marker.set_local_position({marker.local_position().x, 0.0f, 0.0f});
    float width = handle_slide_area_rect->rect_width();
    // A slide area of no width gives no position along it.
    if (!(width > 0.0f)) return;
    // With a width of 400, an anchored x of 100 and a slider maximum of 1 this is 0.25, so a 200 s
    // video goes to 50 s. The time below is the length times this value, which fits a slider
    // running from 0 to 1, as update also sets it.
    float fraction = anchored_x_after_move(*x_ref_rect) / width * time_slider->max_value();
    if (set_slider) time_slider->set_value(fraction);
    if (!vp) return;
    // The fraction may lie past either end; the decoder gets a time inside the video.
    double time = platform::clamp_video_time(vp->length() * fraction, vp->length());
    // The decoder and the hotspots get the same limited time, so they stay in step after a jump.
    vp->set_time(time);
    seams.jump_to_time(time);
}

// ---- Moving between scenes ----

void Offline_Player_Manager::Load_Next_Scene(int _next_scene_id) {
    // The scene is chosen before the load begins, because the new player reads the session's
    // current scene in its start().
    if (ScenesManager* session = ScenesManager::ins.get()) session->Extract_Scene_Index_By_ID(_next_scene_id);
    world().load_scene_async(kPlayerScene);
}

// ---- Navigation ----

void Offline_Player_Manager::Check_Nav_Type() {
    // The first item decides for the whole story: with pins it is a MAP, without them a LIST. An
    // empty list or a null first item gives NONE, while a story without navigation or item list
    // leaves the type as it was.
    const navigation* nav = current_navigation();
    if (!nav || !nav->_itemsList) return;
    const auto& list = nav->_itemsList->items_List;
    if (list.empty() || !list.front()) {
        navigation_type = Navigation_Type::NONE;
        return;
    }
    navigation_type = list.front()->pins ? Navigation_Type::MAP : Navigation_Type::LIST;
}

namespace {

// Turns a button of the player canvas to face the viewer at `origin`. Looking
// at the origin points the button's forward axis at the viewer, and a canvas
// reads from behind its forward axis (as the hotspot template says), so the
// half turn about its own vertical axis keeps its caption the right way round.
void face_viewer(engine::Transform& button, engine::Vec3 origin) {
    button.look_at(origin);
    button.rotate({0.0f, 1.0f, 0.0f}, 180.0f);
}

// Hangs a button from new anchors where it stands: its anchored position is
// measured from them from now on. (Anchors changed alone would move it by
// the distance between the old and the new anchor on the next layout - down
// to the canvas's bottom edge, out of the view.)
void anchor_in_place(engine::RectTransform& button, engine::Vec2 anchor) {
    const engine::Vec3 at = button.transform().position();
    button.anchor_min = anchor;
    button.anchor_max = anchor;
    button.apply_layout();
    button.transform().set_position(at);
}

}  // namespace

void Offline_Player_Manager::Setup_Positions() {
    Check_Nav_Type();
    const Scene* scene = current_scene();
    story* record = current_story_record();
    show_video_controlls = scene && scene->scene_type.value_or("") == "VIDEO" && record && record->videoControls == 1;
    show(player_button, false);
    show(navigation_button, true);
    if (!player_button || !navigation_button) return;
    const engine::Vec3 origin{0.0f, 0.0f, 0.0f};
    if (show_video_controlls) {
        if (right_icon_anchor) navigation_button->transform().set_position(right_icon_anchor->world_position());
        show(player_button, true);
        engine::RectTransform& button = *player_button;
        if (engine::Object* target = great_grandparent(button.object())) button.object().set_parent(target, true);
        anchor_in_place(button, {0.5f, 0.0f});
        engine::Vec3 anchored = button.anchored_position_3d();
        button.set_anchored_position_3d({0.0f, anchored.y, anchored.z});
        face_viewer(button.transform(), origin);
        return;
    }
    engine::RectTransform& nav_button = *navigation_button;
    if (engine::Object* target = great_grandparent(player_button->object()))
        nav_button.object().set_parent(target, true);
    anchor_in_place(nav_button, {0.5f, 0.0f});
    nav_button.transform().set_position(player_button->world_position());
    face_viewer(nav_button.transform(), origin);

    engine::RectTransform* panel = nullptr;
    if (navigation_type == Navigation_Type::LIST) panel = nav_list_rect_transform.get();
    if (navigation_type == Navigation_Type::MAP) panel = nav_map_rect_transform.get();
    if (!panel) return;
    if (rotate_follower) panel->object().set_parent(rotate_follower.get(), true);
    panel->anchor_min = {0.5f, 0.0f};
    panel->anchor_max = {0.5f, 0.0f};
    // The layout's pivot sits a rounding error below 0.
    panel->pivot = {0.5f, -4.004687e-08f};
    panel->set_anchored_position_3d({0.0f, -520.14f, 348.0f});
    panel->transform().set_euler_angles({-35.0f, 180.0f, 0.0f});
    // Turned to face the viewer, a canvas would show its back - read right
    // from behind its forward axis (see the hotspot template) - and mirror its
    // words: the half turn about the vertical axis (x and z negated) keeps the
    // panel readable.
    const engine::Vec3 scale = panel->transform().local_scale();
    panel->transform().set_local_scale({-std::abs(scale.x), scale.y, -std::abs(scale.z)});
}

// Determines the type again, so it does not depend on Setup_Positions having run. At most one of
// the two panels is initialised.
void Offline_Player_Manager::Initialize_Navigation_Map() {
    Check_Nav_Type();
    if (navigation_type == Navigation_Type::LIST) Init_Nav_List();
    if (navigation_type == Navigation_Type::MAP) Init_Nav_Map();
}

void Offline_Player_Manager::Init_Nav_Map() {
    if (NavigationMap* map = navigation_map.get()) map->Init();
}

void Offline_Player_Manager::Init_Nav_List() {
    if (NavigationList* list = navigation_list.get()) list->Init();
}

void Offline_Player_Manager::Open_Navigation() {
    // Repeated early requests merge into this one flag, which Initialize_Sphere_Media acts on at
    // its end.
    if (!media_set_up_) {
        open_navigation_after_set_up_ = true;
        return;
    }
    if (navigation_type == Navigation_Type::LIST && navigation_list) navigation_list->Open_Navigation_List();
    if (navigation_type == Navigation_Type::MAP && navigation_map) navigation_map->Open_Navigation_Map();
    // The controls open together with the navigation and set video_ctr_open, so closing the map
    // alone does not let the follower turn again.
    if (show_video_controlls) Open_Video_Controls();
    // Repeated after the panels have opened, so the follower ends up last among its siblings
    // whichever of the calls above ran.
    if (rotate_follower) rotate_follower->set_as_last_sibling();
    seams.set_follower_rotate(false);
    show(navigation_button, false);
}

// The map can also be closed without this method, as its Hover_Close leads straight to
// Close_Navigation_Map; that is why the navigation button is shown again there too.
void Offline_Player_Manager::Close_Navigation() {
    if (navigation_type == Navigation_Type::NONE) return;
    if (navigation_type == Navigation_Type::LIST && navigation_list) navigation_list->Close_Navigation_List();
    if (navigation_type == Navigation_Type::MAP && navigation_map) navigation_map->Close_Navigation_Map();
    show(navigation_button, true);
}

// Swaps the player button for the controls and stops the follower. Close_Navigation_Map checks
// video_ctr_open before it lets the follower turn.
void Offline_Player_Manager::Open_Video_Controls() {
    seams.show_creator_video_controls(true);
    show(video_controls, true);
    seams.set_follower_rotate(false);
    if (rotate_follower) rotate_follower->set_as_last_sibling();
    show(player_button, false);
    video_ctr_open = true;
}

void Offline_Player_Manager::Close_Video_Controls() {
    seams.show_creator_video_controls(false);
    seams.set_follower_rotate(true);
    video_ctr_open = false;
    show(player_button, true);
}

// ---- Gaze ----

template <typename Method>
void Offline_Player_Manager::arm(Method method) {
    // Hovering has an effect only with gaze controls on. One template serves all the On_Hover
    // methods, which differ only in the method they hand over; Off_Hovering is the counterpart.
    if (!seams.gaze_controls()) return;
    gaze::place(gaze::Placement::SetWhenFree, Callback_Delegate(*this, method));
}

void Offline_Player_Manager::On_Hover_Open_Nav() { arm(&Offline_Player_Manager::Open_Navigation); }
void Offline_Player_Manager::On_Hovering() { arm(&Offline_Player_Manager::Change_Video_Time_Gaze); }
void Offline_Player_Manager::On_Hovering_Play() { arm(&Offline_Player_Manager::Play_Video); }
void Offline_Player_Manager::On_Hovering_Pause() { arm(&Offline_Player_Manager::Pause_Video); }
void Offline_Player_Manager::On_Hover_Open_Video_Controls() { arm(&Offline_Player_Manager::Open_Video_Controls); }
void Offline_Player_Manager::On_Hover_Close_Video_Controls() { arm(&Offline_Player_Manager::Close_Video_Controls); }
void Offline_Player_Manager::Off_Hovering() { gaze::leave(); }

// ---- Helpers ----

void Offline_Player_Manager::show(const engine::Weak<engine::Object>& object, bool shown) {
    // A widget that was not set or has since been destroyed is skipped, so callers need no check
    // of their own.
    if (object) object->set_active(shown);
}

void Offline_Player_Manager::show(const engine::Weak<engine::RectTransform>& rect, bool shown) {
    if (rect) rect->object().set_active(shown);
}

// The two buttons are switched together, so they swap places: play is offered while the video
// stands still, pause while it runs.
void Offline_Player_Manager::show_play_control(bool play_shown) {
    show(play_btn, play_shown);
    show(pause_btn, !play_shown);
}
