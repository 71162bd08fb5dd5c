// Builds the analytics recorder's object. Both scene builders call it; the
// first instance is kept across scene loads and later ones remove themselves.
#pragma once

#include "core/shell/AnalyticsManager.h"
#include "engine/world.h"

namespace shell {

// "AnalyticsManager", a root object holding the component.
AnalyticsManager& build_analytics_manager(engine::World& world, analytics::AnalyticsServices services);

}  // namespace shell
