// The build kind and the screen that never sleeps.
#include "core/shell/PlatformCheck.h"

#include "engine/object.h"
#include "engine/singleton.h"

engine::Weak<PlatformCheck> PlatformCheck::ins;

PlatformCheck::PlatformCheck(std::function<void()> keep_screen_awake)
    : keep_screen_awake_(std::move(keep_screen_awake)) {}

void PlatformCheck::awake() {
    if (keep_screen_awake_) keep_screen_awake_();
    if (!engine::claim_first(ins, *this)) return;
    if (singlton) object().keep_across_loads();
}
