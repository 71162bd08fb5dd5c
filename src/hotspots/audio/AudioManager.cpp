#include "hotspots/audio/AudioManager.h"

#include "engine/object.h"
#include "engine/singleton.h"

engine::Weak<AudioManager> AudioManager::ins;

void AudioManager::register_methods(engine::MethodTable& table) {
    table.add("Stop_Sound", &AudioManager::Stop_Sound);
    table.add("Pause", &AudioManager::Pause);
    table.add("Resume", &AudioManager::Resume);
}

const engine::MethodTable& AudioManager::methods() const { return engine::methods_of<AudioManager>(); }

void AudioManager::awake() {
    if (!engine::claim_first(ins, *this)) return;  // a duplicate: its object is already going
    object().keep_across_loads();
}

void AudioManager::Play_Sound(platform::AudioClipHandle clip) {
    if (AS_misc) AS_misc->play_one_shot(std::move(clip));
}

void AudioManager::Stop_Sound() {
    if (AS_misc) AS_misc->stop();
}

void AudioManager::Pause() {
    // The flag is set with or without a source, so a source set later still
    // resumes only after this pause.
    paused = true;
    if (AS_misc) AS_misc->pause();
}

void AudioManager::Resume() {
    if (!paused) return;
    paused = false;
    if (AS_misc) AS_misc->unpause();
}
