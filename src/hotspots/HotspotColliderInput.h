// HotspotColliderInput: the scene binding of a hotspot's icon collider. The
// pointer's enter and exit become the hotspot's On_Hovering and Off_Hovering,
// a release over it sends the click method, and the desktop mouse entering it
// grows the title.
#pragma once

#include "engine/component.h"
#include "engine/weak.h"

class Hotspot_Func_And_Interaction;

class HotspotColliderInput : public engine::Component {
public:
    engine::Weak<Hotspot_Func_And_Interaction> hfai;

protected:
    void on_pointer_enter() override;
    void on_pointer_exit() override;
    void on_pointer_click() override;
    void on_mouse_enter() override;
};
