// ScreenOrientation: how the screen is turned - portrait, landscape with the
// device's left side down, or following the device. Phones act on it; a
// desktop has a fixed screen, so its form (desktop_screen_orientation) logs
// once and ignores every request.
#pragma once

namespace platform {

enum class Orientation { Portrait, LandscapeLeft, AutoRotation };

class ScreenOrientation {
public:
    virtual ~ScreenOrientation() = default;
    virtual void set_orientation(Orientation orientation) = 0;
};

// The desktop's: the first request logs one line that orientation is fixed
// here; every request is ignored.
class DesktopScreenOrientation : public ScreenOrientation {
public:
    void set_orientation(Orientation orientation) override;

private:
    bool logged_ = false;
};

}  // namespace platform
