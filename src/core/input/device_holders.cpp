// The holders' claims on their `ins`.
#include "core/input/device_holders.h"

#include "engine/singleton.h"

// Each claim starts empty and awake fills it: OculusControllers replaces only an empty claim,
// Kesh_VR_Starter leaves that to engine::claim_first.
engine::Weak<OculusControllers> OculusControllers::ins;
engine::Weak<Kesh_VR_Starter> Kesh_VR_Starter::ins;

void OculusControllers::awake() {
    if (!ins) ins = engine::Weak<OculusControllers>(this);
}

void Kesh_VR_Starter::awake() { engine::claim_first(ins, *this); }
