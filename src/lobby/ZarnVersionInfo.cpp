// The version label.
#include "lobby/ZarnVersionInfo.h"

#include "engine/object.h"
#include "engine/widgets.h"

void ZarnVersionInfo::start() {
    // Version "1.2" shows as "v1.2"; an object without a text is skipped.
    if (auto* text = object().get_component<engine::Text>()) text->text = "v" + app_version_;
}
