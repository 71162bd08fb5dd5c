// The in-sphere back button of the iOS build (IOS_Back_Button: hidden and
// unhittable on every other build; gazed at, the curtain closes and the lobby
// follows 1 s later) and the panorama view's back button (PanoramaBackButton).
// Both leave through CardboardSwitcher::Load_Main_Menu, which closes an open
// mobile web panel first.
#pragma once

#include "core/shell/shell_seams.h"
#include "engine/collider.h"
#include "engine/component.h"
#include "engine/mesh_renderer.h"
#include "engine/weak.h"

class IOS_Back_Button : public engine::Component {
public:
    explicit IOS_Back_Button(shell::CloseCurtains close_curtains = nullptr);

    engine::Weak<engine::MeshRenderer> ios_go_back_hotspot;        // set on the component
    engine::Weak<engine::BoxCollider> ios_go_back_hotspot_collider;  // set on the component

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

    void To_Main_Menu();
    void Load_Main_Menu();
    void On_Hovering();
    void Off_Hovering();

protected:
    void start() override;

private:
    shell::CloseCurtains close_curtains_;
};

class PanoramaBackButton : public engine::Component {
public:
    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

    void To_Main_Menu();
};
