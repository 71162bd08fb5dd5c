// PlatformCheck: knows which build this is and keeps the screen awake. The
// first instance becomes `ins` and, with `singlton`, lives across scene
// loads; a later one removes its own object.
#pragma once

#include <functional>

#include "core/shell/Current_Platform.h"
#include "engine/component.h"
#include "engine/weak.h"

class PlatformCheck : public engine::Component {
public:
    static engine::Weak<PlatformCheck> ins;

    // `keep_screen_awake`: tells the display never to sleep (the window's
    // screensaver inhibit); unset: nothing to tell.
    explicit PlatformCheck(std::function<void()> keep_screen_awake = nullptr);

    Current_Platform current_platform = Current_Platform::WINDOWS;  // set on the component
    bool singlton = true;                                            // keep across scene loads

protected:
    void awake() override;

private:
    std::function<void()> keep_screen_awake_;
};
