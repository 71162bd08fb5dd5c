// The camera holders' claims.
#include "core/input/camera_holders.h"

#include "engine/singleton.h"

engine::Weak<CameraSinglton> CameraSinglton::ins;
engine::Weak<CameraIns> CameraIns::ins;

void CameraSinglton::awake() {
    // A later instance returns here, so only the first one's object is marked to survive scene
    // loads.
    if (!engine::claim_first(ins, *this)) return;
    object().keep_across_loads();
}

void CameraIns::on_enable() { engine::claim_newest(ins, *this); }
