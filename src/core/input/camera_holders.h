// The camera rig's holders: CameraSinglton keeps the rig that carries it
// across scene loads (the first one wins; a later one removes its object),
// CameraIns names the scene's camera object and material for whoever needs
// them (nothing reads them yet).
#pragma once

#include <memory>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/weak.h"

class CameraSinglton : public engine::Component {
public:
    static engine::Weak<CameraSinglton> ins;

protected:
    void awake() override;
};

class CameraIns : public engine::Component {
public:
    // The instance enabled last.
    static engine::Weak<CameraIns> ins;
    engine::Weak<engine::Object> cam_object;  // set on the component
    // The renderer's material, held for the scene; opaque here.
    std::shared_ptr<const void> cam_material;

protected:
    void on_enable() override;
};
