// The device layer's small holders: the two controller models of the
// standalone headsets, the VR starter's reticle reference, and two components
// the scenes carry without behaviour.
#pragma once

#include "engine/component.h"
#include "engine/object.h"
#include "engine/weak.h"

// The Oculus Go and Quest controller models; Oculus_Check activates one.
class OculusControllers : public engine::Component {
public:
    // The first instance while it lives; a later one leaves it in place.
    static engine::Weak<OculusControllers> ins;
    engine::Weak<engine::Object> oculus_go_ctr;
    engine::Weak<engine::Object> oculus_quest_ctr;

protected:
    void awake() override;
};

class Kesh_VR_Starter : public engine::Component {
public:
    // The first live instance; a later one removes its object.
    static engine::Weak<Kesh_VR_Starter> ins;
    engine::Weak<engine::Object> reticle_canvas;

protected:
    void awake() override;
};

// Carried by the headset scenes; no behaviour.
class OculusDownloader : public engine::Component {};
class OculusGoAction : public engine::Component {};
