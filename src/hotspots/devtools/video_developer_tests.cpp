/*
 * Drives a video player from the keyboard and shows its picture. Each update handles the keys
 * first, then advances the player and copies its newest frame into one texture that the raw image
 * shares, so the picture changes without being assigned again.
 */
#include "hotspots/devtools/video_developer_tests.h"

#include <cstddef>

#include "engine/world.h"

void VIdeoTest::update() {
    engine::Input& input = world().input();
    if (input.key_down(engine::Key::S)) Stop();
    if (input.key_down(engine::Key::P)) Play();
    if (input.key_down(engine::Key::T)) Pause();
    if (vp) {
        vp->update();
        copy_frame();
    }
}

void VIdeoTest::Play() {
    if (!vp) return;
    // The paused flag separates resuming from a fresh start: after a pause the address is not set
    // again and nothing is prepared.
    if (!paused) {
        vp->set_address(url);
        start_routine(Prepare_And_Play());
    }
    vp->play();
    paused = false;
}

engine::Routine VIdeoTest::Prepare_And_Play() {
    vp->prepare();
    // Waits at most once, for one second, and then plays whether or not the player has become
    // ready.
    if (!vp->is_prepared()) co_await engine::wait_seconds(1.0f);
    if (engine::RawImage* shown = image.get()) shown->texture = texture_;
    vp->play();
    playing_video = true;
}

void VIdeoTest::Stop() {
    if (vp) vp->stop();
    playing_video = false;
}

void VIdeoTest::Pause() {
    if (vp) vp->pause();
    paused = true;
}

// Needs a player; update checks for one before calling.
void VIdeoTest::copy_frame() {
    std::shared_ptr<const platform::VideoFrame> frame = vp->frame();
    // A revision already copied is skipped, which saves copying the pixels again while the picture
    // stands still.
    if (!frame || frame->revision == copied_revision_) return;
    // Four values per pixel: a 640 by 360 frame must hold 921600. A frame that fails is not marked
    // as copied, so it is checked again at the next update.
    if (frame->width <= 0 || frame->height <= 0 ||
        frame->pixels.size() != static_cast<std::size_t>(frame->width) * static_cast<std::size_t>(frame->height) * 4)
        return;
    copied_revision_ = frame->revision;
    texture_->width = frame->width;
    texture_->height = frame->height;
    texture_->format = engine::TextureFormat::Rgba8;
    texture_->pixels = frame->pixels;
    // Counts the copies made into this texture, separately from the frame's own revision number.
    texture_->revision += 1;
}
