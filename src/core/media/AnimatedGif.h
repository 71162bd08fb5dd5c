// Decodes one GIF file when created and shows its frames in turn on the raw
// image and/or image widget of its object, each for its own delay. Unlike
// ZarnGif it decodes the GIF itself instead of reading a frame folder.
#pragma once

#include <string>
#include <utility>

#include "core/media/GifProtocol.h"
#include "engine/component.h"
#include "engine/routine.h"
#include "engine/weak.h"
#include "engine/widgets.h"

class AnimatedGif : public engine::Component {
public:
    explicit AnimatedGif(std::string gif_path = {}) : path(std::move(gif_path)) {}

    // Set on the component; read when it wakes.
    std::string path;  // the GIF file
    bool Loop = true;  // false: play once, rest on the last frame

    // Found on the same object at creation; either may be absent.
    engine::Weak<engine::RawImage> mRawImage;
    engine::Weak<engine::Image> mImage;

    // State.
    GifPlayer::GifProtocol::FrameList mFrames;  // decoded at creation; empty for a missing or bad file
    bool mStop = true;                          // the routine ends at its next step when set
    int mFrameIndex = 0;

protected:
    void awake() override;
    void on_enable() override;
    void on_disable() override;

private:
    engine::Routine Play();

    engine::RoutineId routine_ = 0;
};
