// The device answer that gaze handlers read: whether gaze fills are on and
// whether this is a standalone headset. Holds only the flags, with the values a
// desktop run has; device detection and controllers extend this class later.
#pragma once

#include "engine/component.h"
#include "engine/weak.h"

class Oculus_Check : public engine::Component {
public:
    // The scene's device check; the newest instance takes it.
    static engine::Weak<Oculus_Check> ins;

    // Running on Oculus Go or Quest. A desktop is not.
    bool is_oculus_go = false;
    // Running on Gear VR or a phone. A desktop is not.
    bool is_gearVR = false;
    // Controls answer gaze fills (set on the component). On by default, as
    // when no Oculus_Check exists at all.
    bool use_gaze = true;

    // Gaze mode as the gaze handlers test it: `use_gaze`, or no live
    // Oculus_Check in the scene.
    static bool gaze_mode_on();
    // A standalone headset: `is_oculus_go` of a live Oculus_Check (false without one).
    static bool standalone_headset();

protected:
    void awake() override;
};
