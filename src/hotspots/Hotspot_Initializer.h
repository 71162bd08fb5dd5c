// Hotspot_Initializer: the per-kind set-up of one hotspot object (the click
// method name, the open callback, icon, panels and top bar), the audio clip
// loading, the camera aiming of a point-of-view hotspot and the automatic
// transition's timer. What a hotspot does when used is the interaction's.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "engine/callback_delegate.h"
#include "engine/camera.h"
#include "engine/component.h"
#include "engine/method_table.h"
#include "engine/resources.h"
#include "engine/routine.h"
#include "engine/weak.h"

class Generic_Hotspot;
class Hotspot_Func_And_Interaction;
class HotspotsCreator;

namespace engine {
class RectTransform;
class Transform;
}  // namespace engine

class Hotspot_Initializer : public engine::Component {
public:
    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override { return engine::methods_of<Hotspot_Initializer>(); }

    engine::Weak<Generic_Hotspot> generic_hotspot;
    engine::Weak<Hotspot_Func_And_Interaction> hotspot_func_and_interaction;
    Callback_Delegate open_hotspot_callback;  // empty until a kind adds one
    engine::Weak<engine::Object> pov_camera;  // the rig a point-of-view hotspot turns
    engine::Weak<HotspotsCreator> creator;    // the creator that built it
    engine::TextureHandle render_texture;     // a video hotspot's pool texture, when it got one

    // Runs the set-up of the hotspot's kind. False for a kind without one.
    // A failure (outside the guarded kinds) is the caller's to log.
    base::Result<bool> Setup_For_Kind();

    base::Status Init_POV();
    base::Status Init_TRANSITION();
    base::Status Init_AUTO_TRANSITION();
    base::Status Init_INFO();
    base::Status INFO_TXT_ONLY();
    base::Status Init_URL();
    base::Status Init_GUID_POINT();
    base::Status Init_BG_AUDIO();
    base::Status Init_SPATIAL_AUDIO();
    base::Status Init_VIDEO_LOOP();
    base::Status Init_VIDEO_STOP_AUTO_PLAY();
    base::Status Init_IMAGE();
    base::Status Init_IMAGE_ONLY();
    base::Status Init_TEXT_On_Canvas();
    base::Status Init_VIDEO(engine::TextureHandle texture, engine::Object* vide_canvas_hs_creator);
    base::Status Init_QUESTION();
    base::Status Init_H5P();
    base::Status Init_FINISH();

    void Setup_Top_Bar(engine::Transform* parent, float width, float height);
    void Initialize_Audio();
    void PlayAudio_Again();
    void Auto_Transit();
    void On_Hovering();
    // Enabled cameras that render to a headset eye, in the engine's order.
    std::vector<engine::Camera*> ValidCameras() const;

protected:
    void on_destroy() override;

private:
    engine::Routine Download_Clip();
    void aim_pov();
    void icon();
    void polygon();
    void auto_open();
    void off();
};
