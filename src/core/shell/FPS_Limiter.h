// FPS_Limiter: no vertical sync and 60 frames a second; the app loop paces
// itself to the engine clock's target rate.
#pragma once

#include "engine/component.h"

class FPS_Limiter : public engine::Component {
public:
    static constexpr int kTargetFrameRate = 60;

protected:
    void start() override;
};
