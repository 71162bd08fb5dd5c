// The player's reach into components that live in other parts of the viewer
// (the sphere, the hotspot creator, the dynamic hotspots, the view-mode
// switcher, the camera rig, the head follower, the controllers). Each is a
// hook the scene's assembly sets; an unset hook does nothing, answers a
// neutral value and says so once in the log, so the player runs without them.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "base/log.h"
#include "engine/resources.h"

namespace engine {
class Object;
class Transform;
}  // namespace engine

namespace player {

// One hook: a std::function with a name and a neutral answer.
template <typename Signature>
class Seam;

template <typename R, typename... Args>
class Seam<R(Args...)> {
public:
    explicit Seam(const char* name, R neutral = R{}) : name_(name), neutral_(std::move(neutral)) {}

    void set(std::function<R(Args...)> hook) { hook_ = std::move(hook); }
    bool is_set() const { return static_cast<bool>(hook_); }

    R operator()(Args... args) {
        if (hook_) return hook_(std::forward<Args>(args)...);
        note_missing();
        return neutral_;
    }

private:
    void note_missing() {
        if (logged_) return;
        logged_ = true;
        base::log_debug(std::string("player: no ") + name_ + " is wired; skipped");
    }
    const char* name_;
    R neutral_;
    std::function<R(Args...)> hook_;
    bool logged_ = false;
};

template <typename... Args>
class Seam<void(Args...)> {
public:
    explicit Seam(const char* name) : name_(name) {}

    void set(std::function<void(Args...)> hook) { hook_ = std::move(hook); }
    bool is_set() const { return static_cast<bool>(hook_); }

    void operator()(Args... args) {
        if (hook_) {
            hook_(std::forward<Args>(args)...);
            return;
        }
        if (logged_) return;
        logged_ = true;
        base::log_debug(std::string("player: no ") + name_ + " is wired; skipped");
    }

private:
    const char* name_;
    std::function<void(Args...)> hook_;
    bool logged_ = false;
};

// The hooks of one player scene, set by its assembly before the first frame.
struct PlayerSeams {
    // The sphere (ZarnMeshSplitter::ins): Load_Image with the image path, and
    // the video's texture for its material (one handle for the scene's life;
    // its revision rises with every new frame).
    Seam<void(const std::string&)> load_image{"sphere image loader"};
    // ZarnMeshSplitter::Decode_Image_Ahead: the scene image decodes during
    // the set-up delay, before load_image asks for it.
    Seam<void(const std::string&)> decode_image_ahead{"sphere image decoder"};
    // The image the sphere is going to show, at the scene's start: its GPU
    // storage can be made while the set-up delay runs.
    Seam<void(const std::string&)> prepare_image{"sphere image preparer"};
    Seam<void(engine::TextureHandle)> show_video_texture{"sphere video texture"};

    // The hotspot creator: its hotspot_container and its video_controls panel.
    Seam<void(bool)> show_hotspot_container{"hotspot container"};
    Seam<void(bool)> show_creator_video_controls{"hotspot creator video controls"};

    // The dynamic hotspots (DynamicHotspotsController::ins).
    Seam<void()> pause_dynamic_hotspots{"Pause_Dynamic_Hotspots"};
    Seam<void()> resume_dynamic_hotspots{"Resume_Dynamic_Hotspots"};
    Seam<void()> reset_dynamic_hotspots{"Reset_Dynamic_Hotspots"};
    Seam<void(float)> update_time_state{"Update_Time_State"};
    Seam<void(double)> jump_to_time{"Jump_To_Time"};

    // CardboardSwitcher::ins.gaze_controls; true when there is no switcher.
    Seam<bool()> gaze_controls{"gaze control switch", true};
    // RotateFolower::ins.rotate (the panels follow the head while true).
    Seam<void(bool)> set_follower_rotate{"head follower"};
    // CameraManager::ins.vr_cam, the head camera; null = the main camera.
    Seam<engine::Transform*()> head_camera{"head camera", nullptr};
    // Oculus_Check::ins.active_controller; null = none.
    Seam<engine::Object*()> active_controller{"active controller", nullptr};
};

}  // namespace player
