// The desktop's device flags, one instance for the whole run.
#include "core/input/GeneralSettings.h"

#include "engine/object.h"
#include "engine/singleton.h"

engine::Weak<GeneralSettings> GeneralSettings::_instance;

void GeneralSettings::awake() {
    if (!engine::claim_first(_instance, *this)) return;
    object().keep_across_loads();
}
