// The device flags and their reading when no device check exists.
#include "core/input/Oculus_Check.h"

#include "engine/singleton.h"

engine::Weak<Oculus_Check> Oculus_Check::ins;

void Oculus_Check::awake() { engine::claim_newest(ins, *this); }

bool Oculus_Check::gaze_mode_on() {
    const Oculus_Check* check = ins.get();
    return check == nullptr || check->use_gaze;
}

bool Oculus_Check::standalone_headset() {
    const Oculus_Check* check = ins.get();
    return check != nullptr && check->is_oculus_go;
}
