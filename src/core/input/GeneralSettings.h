// GeneralSettings: the flags a desktop run uses to imitate a headset, kept
// across scene loads (the first instance wins; a later one removes its object).
#pragma once

#include "engine/component.h"
#include "engine/weak.h"

class Oculus_Check;

class GeneralSettings : public engine::Component {
public:
    static engine::Weak<GeneralSettings> _instance;

    engine::Weak<Oculus_Check> oculus_check;  // not read here; kept for the scene's wiring
    bool editorDebug = false;  // running outside Android and iOS; set by Oculus_Check at start-up
    // Which device a desktop run imitates (set on the component). gearVr wins
    // over oculusGo; oculusQuest is carried but no rule reads it.
    bool gearVr = false;
    bool oculusGo = false;
    bool oculusQuest = false;

protected:
    void awake() override;
};
