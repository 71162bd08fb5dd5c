// Builds the gaze reticle's object tree: a canvas in front of the view with the
// dot, the fill ring, the animator and the ReticleAndFillbar that drives them.
// Scene builders call it; where the canvas hangs (the camera rig) is theirs.
#pragma once

#include "core/input/ReticleAndFillbar.h"
#include "engine/object.h"
#include "engine/world.h"

namespace input {

struct ReticleSettings {
    float speed = 1.0f;          // fill amount per second: a control is selected after fill_time / speed s
    bool threeD_lobby = true;    // false: fills never complete (a scene without gaze selection)
    float distance = 2.0f;       // metres in front of the parent (the camera)
    float world_units_per_point = 0.002f;  // the canvas's scale when it is a panel in the scene (VR view)
};

// Above every other canvas of the scene.
inline constexpr int kReticleSortingOrder = 100;

// The canvas object ("Reticle Canvas") under `parent` with children "Reticle"
// (the dot, an Image with the Animator) and "FillBar" under it (the ring, an
// Image). The canvas follows the view mode (CanvasViewMode). Returns the
// reticle component, on the canvas.
ReticleAndFillbar& build_reticle(engine::World& world, engine::Object* parent, const ReticleSettings& settings = {});

}  // namespace input
