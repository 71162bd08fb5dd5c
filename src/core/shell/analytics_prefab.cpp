// The analytics recorder's object.
#include "core/shell/analytics_prefab.h"

namespace shell {

// Creates the object without a parent and moves the services into its recorder; the caller gets a
// reference.
AnalyticsManager& build_analytics_manager(engine::World& world, analytics::AnalyticsServices services) {
    engine::Object& object = world.create_object("AnalyticsManager");
    return object.add_component<AnalyticsManager>(std::move(services));
}

}  // namespace shell
