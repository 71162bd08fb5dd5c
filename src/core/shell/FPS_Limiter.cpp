// Frame pacing.
#include "core/shell/FPS_Limiter.h"

#include "engine/world.h"

// Sets both clock values once, at start; nothing here reapplies them.
void FPS_Limiter::start() {
    world().clock().set_vsync_count(0);
    world().clock().set_target_frame_rate(kTargetFrameRate);
}
