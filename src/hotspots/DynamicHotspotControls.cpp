// Keyframe motion and time windows of hotspots in a video scene.
#include "hotspots/DynamicHotspotControls.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/log.h"
#include "engine/object.h"
#include "engine/quat.h"
#include "engine/singleton.h"
#include "engine/transform.h"
#include "engine/world.h"
#include "hotspots/Generic_Hotspot.h"
#include "hotspots/Hotspot_Func_And_Interaction.h"
#include "hotspots/HotspotsCreator.h"

// Moves hotspots along keyframes and shows or hides them by video time. The controller adopts the
// hotspot lists at start, gives hotspots their controls and passes video time, pauses, resumes,
// resets and jumps on to the live ones. Time_Check turns a hotspot on once and sets initialized,
// and update moves it while on is set. A pause clears on, while resume and jump clear initialized
// so that the next Time_Check can turn the hotspot on again. Controls register through ins, so it
// must be claimed before they are set up.
engine::Weak<DynamicHotspotsController> DynamicHotspotsController::ins;

namespace {

// Distance in scene units under which a keyframe counts as reached, so rounding in the position
// cannot hold a hotspot at it.
constexpr float kArrived = 0.05f;

// A leg of no or negative duration is crossed at once: its speed is
// infinite, never 0/0.
float leg_speed(float distance, float duration) {
    if (!(duration > 0.0f)) return std::numeric_limits<float>::infinity();
    return distance / duration;
}

// At most `step` from `from` towards `to`; a step that is not positive (or
// not a number, as 0 times an infinite speed) does not move.
engine::Vec3 advance(engine::Vec3 from, engine::Vec3 to, float step) {
    if (!(step > 0.0f)) return from;
    return engine::move_towards(from, to, step);
}

// Turns the object to face the world origin; from the origin, or straight
// above or below it, the rotation is kept rather than made from a zero
// direction.
void face_origin(engine::Transform& transform) {
    const engine::Vec3 towards = -transform.position();
    if (towards.magnitude() < 1e-5f) return;
    if (engine::cross(towards.normalized(), engine::Vec3::up()).magnitude() < 1e-5f) return;
    transform.set_rotation(engine::Quat::look_rotation(towards, engine::Vec3::up()));
}

bool live(const Generic_Hotspot* hotspot) { return hotspot && !hotspot->object().destroying(); }

}  // namespace

float DynamicHotspotControls::Distance(engine::Vec3 _a, engine::Vec3 _b) { return (_a - _b).magnitude(); }

// Does nothing while no controller exists, and registered_ stays false then, so a later Init or
// Enable_Fade_Only tries again. Once set, the flag keeps the controller's list free of duplicates.
void DynamicHotspotControls::register_with_controller() {
    if (registered_) return;
    if (DynamicHotspotsController* controller = DynamicHotspotsController::ins.get()) {
        controller->all_dynamic_hotspots.emplace_back(this);
        registered_ = true;
    }
}

void DynamicHotspotControls::Init(float _fade_in_time, float _fade_out_time) {
    register_with_controller();
    fade_in_time = _fade_in_time;
    fade_out_time = _fade_out_time;
    if (Generic_Hotspot* hotspot = generic_hotspot.get()) starting_position = hotspot->starting_position;
    if (nodes.empty()) return;
    const int index = std::clamp(current_keyframe_index, 0, static_cast<int>(nodes.size()) - 1);
    // The first leg starts at fade_in_time, not at 0: with 6 units to the first keyframe, a
    // fade-in at 2 s and the keyframe at 5 s, the speed is 6 / (5 - 2) = 2 units per second.
    speed = leg_speed(Distance(transform().position(), nodes[static_cast<size_t>(index)].position),
                      nodes[0].time - fade_in_time);
}

void DynamicHotspotControls::Enable_Fade_Only(float _fade_in_time, float _fade_out_time) {
    register_with_controller();
    fade_in_time = _fade_in_time;
    fade_out_time = _fade_out_time;
    if (Generic_Hotspot* hotspot = generic_hotspot.get()) starting_position = hotspot->starting_position;
}

// Infers a viewer's close from an open state followed by a closed one. A hotspot that has not been
// seen open is not marked. The state is only sampled, so callers run this again after steps that
// may open the popup.
void DynamicHotspotControls::watch_open_state(const Generic_Hotspot& hotspot) {
    if (hotspot.hotspot_open) {
        seen_open_ = true;
    } else if (seen_open_) {
        closed_by_viewer = true;
        // The interaction keeps the same mark for its own re-opens (a fade-in).
        if (Hotspot_Func_And_Interaction* interaction = hotspot.hotspot_func_and_interaction.get())
            interaction->closed_by_viewer = true;
    }
}

// With a fade-in at 3 and a fade-out at 8, a call at 2 changes nothing, the first at 3 or later
// turns the hotspot on, and calls from 8 on ask for the fade-out. While the media is paused the
// turn-on is skipped but initialized stays false, so a later call makes up for it.
void DynamicHotspotControls::Time_Check(float _current_time) {
    current_time = _current_time;
    Generic_Hotspot* hotspot = generic_hotspot.get();
    if (!live(hotspot)) return;
    watch_open_state(*hotspot);
    // A fade-out time of 0 or less means the window has no end.
    const bool has_end = fade_out_time > 0.0f;
    const bool before_end = !has_end || _current_time < fade_out_time;
    const auto& media_paused = hotspot->svc().player.media_paused;
    if (_current_time >= fade_in_time && !initialized && before_end && !(media_paused && media_paused())) {
        Turn_On();
        return;
    }
    if (has_end && _current_time >= fade_out_time) {
        on = false;
        set_enabled(false);
        hotspot->Fade_Out();
    }
}

void DynamicHotspotControls::Turn_On() {
    set_enabled(true);
    on = true;
    initialized = true;
    if (Generic_Hotspot* hotspot = generic_hotspot.get(); live(hotspot)) {
        // The turn-on after a resume shows a hotspot the viewer closed
        // without opening it again (its fade-in open is marked as spent).
        if (closed_by_viewer) hotspot->faded_in = true;
        hotspot->Fade_In();
        // Fade_In may have opened the popup, so the state is sampled at once; otherwise a close
        // before the next Time_Check would go unnoticed.
        watch_open_state(*hotspot);
    }
}

void DynamicHotspotControls::update() {
    if (nodes.empty() || !on) return;
    Generic_Hotspot* hotspot = generic_hotspot.get();
    if (!live(hotspot)) return;
    const auto& player = hotspot->svc().player;
    // Paused by the viewer, for another hotspot's media, or not started yet
    // (a scene held by its stop-auto-play hotspot): the time stands, so does
    // the hotspot.
    if ((player.paused_by_viewer && player.paused_by_viewer()) || (player.media_paused && player.media_paused()) ||
        (player.video_is_playing && !player.video_is_playing()))
        return;
    current_keyframe_index = std::clamp(current_keyframe_index, 0, static_cast<int>(nodes.size()) - 1);
    const engine::Vec3 target = nodes[static_cast<size_t>(current_keyframe_index)].position;
    engine::Transform& t = transform();
    t.set_position(advance(t.position(), target, speed * world().delta_time()));
    face_origin(t);
    if (Distance(t.position(), target) >= kArrived) return;
    if (static_cast<size_t>(current_keyframe_index) + 1 >= nodes.size()) return;
    ++current_keyframe_index;
    const KeyFrames& next = nodes[static_cast<size_t>(current_keyframe_index)];
    const KeyFrames& previous = nodes[static_cast<size_t>(current_keyframe_index) - 1];
    speed = leg_speed(Distance(t.position(), next.position), next.time - previous.time);
}

void DynamicHotspotControls::Reset_Hotspot() {
    current_keyframe_index = 0;
    on = false;
    if (!nodes.empty()) speed = leg_speed(Distance(starting_position, nodes[0].position), nodes[0].time - fade_in_time);
    Generic_Hotspot* hotspot = generic_hotspot.get();
    if (live(hotspot)) {
        // Only an open hotspot is closed (and its close recorded); its
        // pending second close would record it again, so it goes.
        if (hotspot->hotspot_open || hotspot->hotspot_status == Hotspot_Status::OPEN) {
            DynamicHotspotsController* controller = DynamicHotspotsController::ins.get();
            if (controller && controller->close_open_popup) {
                controller->close_open_popup(*hotspot);
            } else if (Hotspot_Func_And_Interaction* interaction = hotspot->hotspot_func_and_interaction.get()) {
                // The pop-up goes now, as the viewer's close takes it, and
                // the hotspot stands closed at once rather than half a second on.
                interaction->Close_Popup();
                interaction->Close_Delayed();
            }
        }
        if (live(hotspot))
            if (Hotspot_Func_And_Interaction* interaction = hotspot->hotspot_func_and_interaction.get())
                interaction->cancel_invoke("Close_Delayed");
        base::log_debug("Reset_Hotspot " + name());
    }
    initialized = false;
    closed_by_viewer = false;
    seen_open_ = false;
    current_time = 0.0f;
    if (!live(hotspot)) return;
    if (Hotspot_Func_And_Interaction* interaction = hotspot->hotspot_func_and_interaction.get())
        interaction->Reset_Closed_By_Viewer();
    hotspot->faded_in = false;
    if (hotspot->hotspot_type == Hotspot_Type::QUESTION) {
        DynamicHotspotsController* controller = DynamicHotspotsController::ins.get();
        if (controller && controller->forget_answer) controller->forget_answer(*hotspot);
    }
    hotspot->hotspot_status = Hotspot_Status::CLOSED;
    hotspot->hotspot_open = false;
    if (hotspot->fade_in_start > 0.0f)
        if (engine::Object* body = hotspot->first_child()) body->set_active(false);
    transform().set_position(starting_position);
    face_origin(transform());
}

// With keyframes at 2, 6 and 10 s and a jump to 7, the loop passes 6 and takes the leg from 6 to
// 10. If that leg is 8 units long, speed is 2 and jump_distance 1, so the hotspot lands 2 units
// along it.
void DynamicHotspotControls::Jump_To_Time(double _time_to_jump) {
    closed_by_viewer = false;
    seen_open_ = false;
    if (Generic_Hotspot* hotspot = generic_hotspot.get())
        if (Hotspot_Func_And_Interaction* interaction = hotspot->hotspot_func_and_interaction.get())
            interaction->Reset_Closed_By_Viewer();
    if (!nodes.empty()) {
        // At or before the first keyframe there is no earlier one to interpolate from, so the
        // hotspot starts over from starting_position.
        if (_time_to_jump <= static_cast<double>(nodes[0].time)) {
            Reset_Hotspot();
            return;
        }
        for (size_t k = 1; k < nodes.size(); ++k) {
            current_keyframe_index = static_cast<int>(k);
            if (_time_to_jump > static_cast<double>(nodes[k].time)) continue;
            const KeyFrames& from = nodes[k - 1];
            const KeyFrames& to = nodes[k];
            jump_distance = static_cast<float>(_time_to_jump - static_cast<double>(from.time));
            speed = leg_speed(Distance(to.position, from.position), to.time - from.time);
            // On a leg of no duration the jump lands at its end.
            const float step = std::isinf(speed) ? (jump_distance >= 0.0f ? speed : 0.0f) : jump_distance * speed;
            transform().set_position(advance(from.position, to.position, step));
            face_origin(transform());
            break;
        }
    }
    Generic_Hotspot* hotspot = generic_hotspot.get();
    if (_time_to_jump < static_cast<double>(fade_in_time) && live(hotspot)) hotspot->Fade_Out();
    if (live(hotspot)) hotspot->faded_in = false;
    // Lets the next Time_Check decide afresh whether the new time lies in the window.
    initialized = false;
}

// initialized is left alone, so Time_Check does not turn the hotspot back on during the pause;
// Resume_Interpolation clears it for that.
void DynamicHotspotControls::Pause_Interpolation() {
    set_enabled(false);
    on = false;
}

void DynamicHotspotControls::Resume_Interpolation() {
    set_enabled(true);
    // on stays false here: motion starts again when a Time_Check inside the window runs Turn_On.
    initialized = false;
    Generic_Hotspot* hotspot = generic_hotspot.get();
    if (!live(hotspot)) return;
    watch_open_state(*hotspot);
    // A hotspot the viewer closed stays closed: opening it here again would
    // undo the close that resumed the video.
    if (hotspot->auto_open != 1 || closed_by_viewer) return;
    hotspot->hotspot_status = Hotspot_Status::CLOSED;
    if (Hotspot_Func_And_Interaction* interaction = hotspot->hotspot_func_and_interaction.get()) {
        interaction->Auto_Open();
        watch_open_state(*hotspot);
    }
}

// ---- The controller ----

void DynamicHotspotsController::awake() { engine::claim_newest(ins, *this); }

void DynamicHotspotsController::start() {
    HotspotsCreator* source = creator.get();
    if (!source) source = HotspotsCreator::ins.get();
    if (source) Adopt(source->registries);
}

void DynamicHotspotsController::Adopt(const hotspots::HotspotRegistries& registries) {
    for (const hotspots::DynamicEntry& entry : registries.dynamic_hotspots) {
        Generic_Hotspot* hotspot = entry.hotspot.get();
        if (!live(hotspot)) continue;
        engine::Object& object = hotspot->object();
        DynamicHotspotControls* controls = object.get_component<DynamicHotspotControls>();
        // Controls already bound to a live hotspot are skipped, so adopting a second time does not
        // restart their motion.
        if (controls && controls->generic_hotspot.alive()) continue;
        if (!controls) controls = &object.add_component<DynamicHotspotControls>();
        // The hotspot and the nodes go in before the set-up call, because Init reads the starting
        // position from one and the first leg's speed from the other.
        controls->generic_hotspot = engine::Weak<Generic_Hotspot>(hotspot);
        controls->nodes = entry.nodes;
        if (entry.fade_only) {
            controls->Enable_Fade_Only(entry.fade_in_start, entry.fade_out_start);
        } else {
            controls->Init(entry.fade_in_start, entry.fade_out_start);
        }
    }
}

template <typename Step>
void DynamicHotspotsController::for_each_live(Step step) {
    // Copied: a step may register or destroy hotspots.
    const std::vector<engine::Weak<DynamicHotspotControls>> list = all_dynamic_hotspots;
    for (const auto& entry : list) {
        DynamicHotspotControls* controls = entry.get();
        if (!controls || controls->destroying() || controls->object().destroying()) continue;
        step(*controls);
    }
}

void DynamicHotspotsController::Update_Time_State(float _current_video_time) {
    for_each_live([&](DynamicHotspotControls& c) { c.Time_Check(_current_video_time); });
}

void DynamicHotspotsController::Pause_Dynamic_Hotspots() {
    for_each_live([](DynamicHotspotControls& c) { c.Pause_Interpolation(); });
}

void DynamicHotspotsController::Resume_Dynamic_Hotspots() {
    for_each_live([](DynamicHotspotControls& c) { c.Resume_Interpolation(); });
}

void DynamicHotspotsController::Reset_Dynamic_Hotspots() {
    for_each_live([](DynamicHotspotControls& c) { c.Reset_Hotspot(); });
}

void DynamicHotspotsController::Jump_To_Time(double _time) {
    for_each_live([&](DynamicHotspotControls& c) { c.Jump_To_Time(_time); });
}
