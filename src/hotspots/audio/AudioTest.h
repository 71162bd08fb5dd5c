// Developer test component: loads the clip at `audio_clip_path` when it
// starts, polling every 0.1 s, and plays `audio_source` when A is pressed.
#pragma once

#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/routine.h"
#include "hotspots/audio/AudioClipLoader.h"
#include "platform/audio/audio_output.h"

class AudioTest : public engine::Component {
public:
    std::shared_ptr<platform::AudioSource> audio_source;  // set on the component (default none)
    std::string audio_clip_path;                          // the clip's address, set on the component
    bool downloading_clip = false;                        // true from start until the request finished
    platform::AudioClipHandle audio_clip;                 // the loaded clip, once loaded

    // Where clips come from (default none: nothing loads, one warning).
    AudioClipLoader* loader = nullptr;

protected:
    void start() override;
    void update() override;

private:
    engine::Routine Load_Clip();
};
