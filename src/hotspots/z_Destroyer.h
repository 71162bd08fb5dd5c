// z_Destroyer: a trigger volume that hides the hotspots entering it (colliders
// tagged "Hotspot"), shows them again while it is disabled and hides them
// again when it is enabled. Disable() removes its body and collider for good.
#pragma once

#include <vector>

#include "engine/collider.h"
#include "engine/component.h"
#include "engine/rigidbody.h"
#include "engine/weak.h"

class z_Destroyer : public engine::Component {
public:
    std::vector<engine::Weak<engine::Object>> hotspots;  // hidden so far; never emptied
    engine::Weak<engine::Collider> my_collider;
    engine::Weak<engine::Rigidbody> rb;
    bool destroyed = false;   // Disable has run
    bool can_destroy = true;  // entering hotspots are hidden

    void Disable();

protected:
    void on_trigger_enter(engine::Collider& other) override;
    void on_enable() override;
    void on_disable() override;

private:
    void set_listed_active(bool active);
};
