/*
 * Loads one clip in a routine begun at start and hands it to the source, while the frame update
 * plays that source on a key press. The key works whether or not the clip has arrived.
 */
#include "hotspots/audio/AudioTest.h"

#include "base/log.h"
#include "engine/input.h"
#include "engine/world.h"

void AudioTest::start() {
    downloading_clip = true;
    start_routine(Load_Clip());
}

engine::Routine AudioTest::Load_Clip() {
    // The routine holds the request across its waits, which keeps the worker's result alive
    // between polls.
    std::shared_ptr<AudioClipRequest> request = loader ? loader->Request(audio_clip_path, "Clip") : nullptr;
    if (!request) {
        base::log_warning("AudioTest: no clip loader");
        downloading_clip = false;
        co_return;
    }
    while (downloading_clip) {
        base::log_debug("Downloading");
        if (request->isDone()) {
            base::log_debug("PATH " + audio_clip_path);
            downloading_clip = false;
            audio_clip = request->clip();
            // A failed load hands over a null clip too, replacing whatever the source had.
            if (audio_source) audio_source->set_clip(audio_clip);
            if (audio_clip) base::log_debug("DOWNLOADED");
            else base::log_warning("AudioTest: " + (request->error() ? request->error()->describe() : std::string("no clip")));
        }
        co_await engine::wait_seconds(0.1f);
    }
}

void AudioTest::update() {
    if (audio_source && world().input().key_down(engine::Key::A)) audio_source->play();
}
