// The curtain and zoom animations and the scene-loaded policy.
#include "core/shell/LoadingFader.h"

#include <algorithm>

#include "base/log.h"
#include "core/story/ScenesManager.h"
#include "engine/object.h"
#include "engine/singleton.h"
#include "engine/vec.h"
#include "engine/world.h"

// Animates two covers for a scene change, a curtain whose opacity runs on bg_color.a and a zoom
// that moves the camera or its rig or narrows its field of view. Callers and on_scene_loaded set
// the state (fade, zooming_in, alpha), and update advances it each frame by the frame time.
// Delayed steps go through invoke by method name. The session's first_load and transition type
// decide how a loaded scene is revealed, and first_load is written back here for the next load.
engine::Weak<LoadingFader> LoadingFader::ins;

namespace {

constexpr int kLobbyScene = 0;
constexpr int kPlayerScene = 1;
// Shares of zoom_speed used when a zoom moves the rig: at zoom_speed 1 it goes in at 0.5 units per
// second and returns at 0.25.
constexpr float kZoomInFactor = 0.5f;
constexpr float kZoomOutFactor = 0.25f;

Hotspot_Transition_Type transition_type() {
    ScenesManager* session = ScenesManager::ins.get();
    return session ? session->current_hotspot_transition_type : Hotspot_Transition_Type::NONE;
}

float clamp_fov(float degrees) {
    return std::clamp(degrees, LoadingFader::kMinFieldOfView, LoadingFader::kMaxFieldOfView);
}

}  // namespace

// The names passed to invoke below, "Open_Curtains" and "Zoom_Out", must match entries in this
// table.
void LoadingFader::register_methods(engine::MethodTable& table) {
    table.add("Open_Curtains", &LoadingFader::Open_Curtains);
    table.add("Force_Blacknes", &LoadingFader::Force_Blacknes);
    table.add("Force_Openes", &LoadingFader::Force_Openes);
    table.add("Zoom_In", &LoadingFader::Zoom_In);
    table.add("Zoom_Out", &LoadingFader::Zoom_Out);
    table.add("Get_Active_Cam", &LoadingFader::Get_Active_Cam);
    table.add("Set_Cam_Field", &LoadingFader::Set_Cam_Field);
}

void LoadingFader::awake() {
    if (!engine::claim_first(ins, *this)) return;
    if (singlton) object().keep_across_loads();
    Set_Cam_Field();
}

void LoadingFader::on_enable() { subscribe_scene_loaded(); }
void LoadingFader::on_disable() { unsubscribe_scene_loaded(); }

// zoom_step asks for the mode every frame, so the flag keeps the debug message to one per fader.
std::optional<Fader_View_Mode> LoadingFader::current_view_mode() {
    if (!view_mode) {
        if (!view_mode_missing_logged_)
            base::log_debug("LoadingFader: no view-mode switcher is wired; zooms move the camera's parent");
        view_mode_missing_logged_ = true;
        return std::nullopt;
    }
    return view_mode();
}

void LoadingFader::Get_Active_Cam() {
    if (!active_cam) {
        for (engine::Camera* camera : world().cameras()) {
            if (camera->is_active_and_enabled() && camera->object().compare_tag("MainCamera")) {
                active_cam = engine::Weak<engine::Camera>(camera);
                break;
            }
        }
        // A panorama zoom grows back to the view the scene's camera was
        // built with, seen here before any zoom has touched it: the scene
        // after a zoom shows as wide as every other scene.
        const std::optional<Fader_View_Mode> mode = current_view_mode();
        // A zoom-in has already narrowed the view, so a camera found during one must not supply
        // the width to grow back to.
        if (active_cam && !zooming_in && (!mode || *mode == Fader_View_Mode::PANORAMA))
            zoom_out_treshold = active_cam->field_of_view;
    }
    // An empty mode compares unequal to VIRTUAL_REALITY, so without a switcher the rig references
    // stay as they were.
    if (active_cam && current_view_mode() == Fader_View_Mode::VIRTUAL_REALITY) {
        vr_cam_parent = active_cam->object().parent() ? active_cam->object().parent()->weak() : nullptr;
        vr_cam_child = active_cam->object().weak();
    }
}

// Runs from awake, so in every mode but OTHER it replaces the threshold set on the component with
// 90.
void LoadingFader::Set_Cam_Field() {
    auto mode = current_view_mode();
    if (!mode || *mode == Fader_View_Mode::PANORAMA || *mode == Fader_View_Mode::VIRTUAL_REALITY)
        zoom_out_treshold = 90.0f;
}

void LoadingFader::apply_color() {
    if (!loading_fader_mat) return;
    // The stored alpha may run past 1 while a curtain closes; the material
    // only ever gets an opacity.
    loading_fader_mat->color = {bg_color.r, bg_color.g, bg_color.b, std::clamp(bg_color.a, 0.0f, 1.0f)};
}

void LoadingFader::Close_Curtains(bool auto_open, float open_after_seconds) {
    Get_Active_Cam();
    if (fader_quad) fader_quad->set_active(true);
    bg_color.a = 0.0f;
    fade = Fade::CLOSE_CURTAINS;
    // Drops an opening still pending from an earlier call, which would lift this curtain too
    // early; it has to come before the new invoke.
    cancel_all_invokes();
    if (auto_open) invoke("Open_Curtains", open_after_seconds);
}

void LoadingFader::Open_Curtains() {
    Get_Active_Cam();
    if (fader_quad) fader_quad->set_active(true);
    // Alpha may have grown well past 1 while closed (3 after three seconds at fade_speed 1);
    // restarting at 1 makes the opening last 1 / fade_speed seconds.
    bg_color.a = 1.0f;
    apply_color();
    fade = Fade::OPEN_CURTAINS;
}

void LoadingFader::Force_Blacknes() {
    if (fader_quad) fader_quad->set_active(true);
    bg_color.a = 1.0f;
    apply_color();
    // IDLE stops update from changing the alpha just forced.
    fade = Fade::IDLE;
}

void LoadingFader::Force_Openes() {
    if (fader_quad) fader_quad->set_active(false);
    bg_color.a = 0.0f;
    apply_color();
    fade = Fade::IDLE;
}

void LoadingFader::Zoom_In() { zooming_in = true; }

void LoadingFader::Zoom_Out() {
    if (transition_type() != Hotspot_Transition_Type::ZOOM_IN_AND_OUT) return;
    if (current_view_mode() != Fader_View_Mode::PANORAMA || !active_cam) return;
    // Jumps to 10 degrees; zoom_step then widens the view by 40 degrees per second, reaching a
    // threshold of 90 in about two seconds.
    active_cam->field_of_view = kZoomOutStartDegrees;
}

void LoadingFader::update() {
    float dt = world().delta_time();
    if (fade == Fade::OPEN_CURTAINS) {
        bg_color.a -= dt * fade_speed;
        apply_color();
        // The state stays OPEN_CURTAINS after this, so alpha keeps falling below 0; apply_color
        // clamps it, and every curtain method sets it afresh.
        if (bg_color.a <= 0.0f && fader_quad) fader_quad->set_active(false);
    } else if (fade == Fade::CLOSE_CURTAINS) {
        bg_color.a += dt * fade_speed;
        apply_color();
    }
    if (active_cam) zoom_step(dt);
}

void LoadingFader::zoom_step(float dt) {
    engine::Camera& camera = *active_cam;
    auto mode = current_view_mode();
    const engine::Vec3 origin{0.0f, 0.0f, 0.0f};
    // Excluding zooming_in keeps the return movement from working against a zoom-in in the same
    // frame.
    if (transition_type() == Hotspot_Transition_Type::ZOOM_IN_AND_OUT && !zooming_in) {
        float step = dt * zoom_speed * kZoomOutFactor;
        if (!mode) {
            if (engine::Object* parent = camera.object().parent())
                parent->transform().set_position(engine::move_towards(parent->transform().position(), origin, step));
        } else if (*mode == Fader_View_Mode::PANORAMA) {
            // The last step may pass the threshold by less than one frame's growth, 0.8 degrees
            // for a 0.02 s frame.
            if (camera.field_of_view < zoom_out_treshold)
                camera.field_of_view = clamp_fov(camera.field_of_view + dt * kZoomDegreesPerSecond);
        } else if (vr_cam_parent) {
            engine::Transform& rig = vr_cam_parent->transform();
            rig.set_position(engine::move_towards(rig.position(), origin, step));
        }
    }
    if (zooming_in) {
        float step = dt * zoom_speed * kZoomInFactor;
        if (!mode) {
            if (engine::Object* parent = camera.object().parent())
                parent->transform().translate(camera.transform().forward() * step, engine::Space::World);
        } else if (*mode == Fader_View_Mode::PANORAMA) {
            camera.field_of_view = clamp_fov(camera.field_of_view - dt * kZoomDegreesPerSecond);
        } else if (vr_cam_parent && vr_cam_child) {
            vr_cam_parent->transform().translate(vr_cam_child->transform().forward() * step, engine::Space::World);
        }
    }
}

void LoadingFader::on_scene_loaded(int scene_index) {
    ScenesManager* session = ScenesManager::ins.get();
    if (scene_index == kLobbyScene) {
        // Back from a story the lobby comes out of the curtain that covered
        // the change; the program's first lobby covers no change and shows
        // at once.
        if (!session || session->first_load != 0)
            Open_Curtains();
        else
            Force_Openes();
        // Makes the next player scene count as the first after the lobby, so it starts black.
        if (session) session->first_load = 0;
        return;
    }
    if (scene_index != kPlayerScene) return;
    // Must be cleared before Get_Active_Cam, which records a new camera's field of view only when
    // no zoom-in is running.
    zooming_in = false;
    Get_Active_Cam();
    switch (transition_type()) {
        case Hotspot_Transition_Type::FADE_TO_BLACK:
            Force_Blacknes();
            invoke("Open_Curtains", kOpenDelaySeconds);
            break;
        case Hotspot_Transition_Type::ZOOM_IN_AND_OUT:
            invoke("Zoom_Out", kOpenDelaySeconds);
            break;
        default:
            Force_Openes();
            break;
    }
    // The first player scene after the lobby always comes out of black.
    if (!session || session->first_load == 0) {
        // Comes after the switch so that it overrides a Force_Openes made there; with a zoom
        // transition, Zoom_Out and the opening are both due after the same delay.
        Force_Blacknes();
        invoke("Open_Curtains", kOpenDelaySeconds);
    }
    // Set only after the test above has read it; later player scenes then follow their transition
    // type alone until the lobby loads again.
    if (session) session->first_load = 1;
}
