// Seams to the components the app shell reaches but that are built elsewhere:
// the hotspot's interaction (closing its pop-up) and the scene fader's
// curtain. Each is a small interface or function the later component fills.
#pragma once

#include <functional>

namespace shell {

// Hotspot_Func_And_Interaction: closes the hotspot's pop-up. Found with
// get_component on the hotspot's object.
class PopupCloser {
public:
    virtual ~PopupCloser() = default;
    virtual void Close_Popup() = 0;
};

// LoadingFader::Close_Curtains(auto_open, delay) of the scene's fader.
using CloseCurtains = std::function<void(bool auto_open, float delay)>;

}  // namespace shell
