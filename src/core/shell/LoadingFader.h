// LoadingFader: covers every change of scene with a curtain (a quad in front
// of the camera whose material alpha is animated) or a zoom (the field of
// view in panorama, the camera rig's position in VR), and opens the view by
// itself when the next scene has loaded, by the session's transition type.
// The view mode comes from the view-mode switcher through `view_mode`.
#pragma once

#include <functional>
#include <optional>

#include "core/shell/Material.h"
#include "engine/camera.h"
#include "engine/color.h"
#include "engine/component.h"
#include "engine/method_table.h"
#include "engine/weak.h"

enum class Fade { IDLE = 0, CLOSE_CURTAINS = 1, OPEN_CURTAINS = 2 };

// The view modes the fader tells apart (CardboardSwitcher's view_mode).
enum class Fader_View_Mode { PANORAMA, VIRTUAL_REALITY, OTHER };

class LoadingFader : public engine::Component {
public:
    static engine::Weak<LoadingFader> ins;

    // Field of view bounds the zoom keeps to: a zoom-in that runs on past
    // 0 degrees would make the projection singular, then inverted.
    static constexpr float kMinFieldOfView = 1.0f;
    static constexpr float kMaxFieldOfView = 179.0f;
    static constexpr float kZoomDegreesPerSecond = 40.0f;
    static constexpr float kZoomOutStartDegrees = 10.0f;
    static constexpr float kOpenDelaySeconds = 1.0f;

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override { return engine::methods_of<LoadingFader>(); }

    // ---- Set on the component ----
    bool singlton = false;
    shell::MaterialHandle loading_fader_mat;
    engine::Color bg_color = engine::Color::black();  // alpha = the current opacity
    float fade_speed = 1.0f;                          // alpha per second
    engine::Weak<engine::Object> fader_quad;
    float zoom_speed = 1.0f;  // scene units per second
    float zoom_out_treshold = 90.0f;
    // CardboardSwitcher::ins.view_mode; nullopt = there is no switcher. An
    // unset hook counts as no switcher.
    std::function<std::optional<Fader_View_Mode>()> view_mode;

    // ---- Run-time state ----
    Fade fade = Fade::IDLE;
    engine::Weak<engine::Camera> active_cam;
    bool zooming_in = false;
    engine::Weak<engine::Object> vr_cam_parent;
    engine::Weak<engine::Object> vr_cam_child;

    void Close_Curtains(bool auto_open, float open_after_seconds);
    void Open_Curtains();
    void Force_Blacknes();
    void Force_Openes();
    void Zoom_In();
    void Zoom_Out();
    void Get_Active_Cam();
    void Set_Cam_Field();

protected:
    void awake() override;
    void on_enable() override;
    void on_disable() override;
    void update() override;
    void on_scene_loaded(int scene_index) override;

private:
    std::optional<Fader_View_Mode> current_view_mode();
    void apply_color();
    void zoom_step(float dt);

    bool view_mode_missing_logged_ = false;
};
