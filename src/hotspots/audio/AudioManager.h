// The miscellaneous sound source that outlives scene loads: one-shots on top
// of each other, stop, pause and resume. The first instance becomes `ins`
// and is kept across loads; a later copy removes its own object. Every
// operation is a no-op while `AS_misc` is unset.
#pragma once

#include <memory>

#include "engine/component.h"
#include "engine/weak.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_output.h"

class AudioManager : public engine::Component {
public:
    static engine::Weak<AudioManager> ins;

    // The miscellaneous source, set by the scene that builds the manager
    // (default: none).
    std::shared_ptr<platform::AudioSource> AS_misc;
    // Set by Pause, cleared by Resume.
    bool paused = false;

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

    // Plays `clip` once on top of whatever AS_misc plays.
    void Play_Sound(platform::AudioClipHandle clip);
    void Stop_Sound();
    void Pause();
    // Only after a Pause.
    void Resume();

protected:
    void awake() override;
};
