// The gate's walk over its marks.
#include "hotspots/Requirements.h"

#include <algorithm>

#include "engine/object.h"

engine::Weak<Requirements> Requirements::ins;

void Requirements::awake() { ins = engine::Weak<Requirements>(this); }

// The comparison covers a scene load in which the newer gate awakes before the old one is
// destroyed: ins then names the newer gate, and clearing it would lose that one.
void Requirements::on_destroy() {
    if (ins.get() == this) ins.reset();
}

bool Requirements::All_Requierements_Met() const {
    for (const auto& entry : required_hotspots) {
        const Required* mark = entry.get();
        if (!mark || mark->destroying() || mark->object().destroying()) continue;
        if (!mark->requierement_met) return false;
    }
    return true;
}

// Entries whose mark has already died are swept out in the same pass.
void Requirements::remove(const Required* mark) {
    std::erase_if(required_hotspots,
                  [mark](const engine::Weak<Required>& entry) { return !entry.alive() || entry.get() == mark; });
}
