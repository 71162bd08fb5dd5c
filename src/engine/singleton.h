// The two policies of the system's static `ins` fields, over weak handles so
// that a destroyed owner reads as absent:
//
//     static engine::Weak<ScenesManager> ins;           // in the class
//     engine::Weak<ScenesManager> ScenesManager::ins;   // in its .cpp
//
//     void ScenesManager::awake() {
//         if (!engine::claim_first(ins, *this)) return;  // a duplicate: already destroyed
//         object().keep_across_loads();
//     }
//     void Notify::awake() { engine::claim_newest(ins, *this); }
#pragma once

#include "engine/object.h"
#include "engine/weak.h"

namespace engine {

// First wins: when `ins` holds another live instance (one not being
// destroyed), a destroy of this component's whole object is requested at once
// - from here on none of its hooks but on_disable/on_destroy, and none of its
// calls or routines run (see Component); the object goes at the end of the
// frame, or of the scene load that built it - and false is returned;
// otherwise `ins` takes `self` and true is returned.
template <typename T>
bool claim_first(Weak<T>& ins, T& self) {
    T* current = ins.get();
    if (current && current != &self && !current->destroying() && !current->object().destroying()) {
        self.object().destroy();
        return false;
    }
    ins = Weak<T>(&self);
    return true;
}

// Newest wins: `ins` takes `self`; the earlier instance lives on unreferenced.
template <typename T>
void claim_newest(Weak<T>& ins, T& self) {
    ins = Weak<T>(&self);
}

}  // namespace engine
