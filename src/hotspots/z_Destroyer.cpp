// The volume's hiding and showing, over a snapshot of weak handles: an
// object destroyed meanwhile is skipped.
#include "hotspots/z_Destroyer.h"

#include "engine/object.h"

void z_Destroyer::on_trigger_enter(engine::Collider& other) {
    if (!can_destroy || !other.object().compare_tag("Hotspot")) return;
    hotspots.push_back(other.object().weak());
    other.object().set_active(false);
}

void z_Destroyer::set_listed_active(bool active) {
    // set_active can run other components' code, and a trigger entry that appends to the list
    // mid-loop would invalidate its iterators; hence the copy.
    const std::vector<engine::Weak<engine::Object>> snapshot = hotspots;
    for (const auto& entry : snapshot)
        if (engine::Object* listed = entry.get(); listed && !listed->destroying()) listed->set_active(active);
}

// The sense is reversed: enabling the volume hides the listed hotspots, disabling it shows them.
void z_Destroyer::on_enable() { set_listed_active(false); }
void z_Destroyer::on_disable() { set_listed_active(true); }

void z_Destroyer::Disable() {
    // Later calls do nothing. The list is untouched, so hidden hotspots stay hidden.
    if (destroyed) return;
    destroyed = true;
    if (engine::Rigidbody* body = rb.get()) body->destroy();
    if (engine::Collider* collider = my_collider.get()) collider->destroy();
}
