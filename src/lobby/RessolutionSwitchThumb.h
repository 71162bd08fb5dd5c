// One button of the resolution chooser: its resolution, its archive address,
// and the choice, which queues that resolution's scene videos and starts the
// download.
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/rect_transform.h"
#include "engine/weak.h"
#include "engine/widgets.h"

class RessolutionSwitchThumb : public engine::Component {
public:
    engine::Weak<engine::RectTransform> my_recttransform;
    engine::Weak<engine::Text> label;
    std::string ressolution;  // "720", "1080", "1440" or "2160*"
    std::string zip_url;      // the archive address of that resolution

    void Init(const std::string& value, const std::string& address);
    void On_Gaze_Download_Panel();
    // Does nothing: the reticle's own exit handling clears a pending choice.
    void Off_Gaze() {}
    void Inject_New_Download_Url();

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;
};
