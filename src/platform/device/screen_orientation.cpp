// The desktop's screen orientation: fixed.
#include "platform/device/screen_orientation.h"

#include "base/log.h"

namespace platform {

void DesktopScreenOrientation::set_orientation(Orientation) {
    if (logged_) return;
    logged_ = true;
    base::log_debug("screen orientation is fixed on a desktop; orientation requests are ignored");
}

}  // namespace platform
