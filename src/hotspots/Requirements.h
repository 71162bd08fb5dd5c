// Requirements: the scene's required-hotspot gate, the list of the Required
// marks registered while the scene's hotspots were built. One per player
// scene; a scene load builds a new, empty one.
#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/weak.h"
#include "hotspots/Required.h"

class Requirements : public engine::Component {
public:
    // The scene's gate; the newest instance takes it.
    static engine::Weak<Requirements> ins;

    std::vector<engine::Weak<Required>> required_hotspots;  // registration order

    // True when every listed mark is met (an empty list is met); stops at the
    // first unmet one. A mark whose hotspot is gone or being destroyed (a
    // failed set-up) no longer counts.
    bool All_Requierements_Met() const;
    // Takes a mark out (its hotspot's set-up failed).
    void remove(const Required* mark);

protected:
    void awake() override;
    void on_destroy() override;
};
