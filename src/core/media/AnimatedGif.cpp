// Decoding the GIF at creation and the playback routine with each frame's delay.
#include "core/media/AnimatedGif.h"

#include "base/log.h"
#include "engine/object.h"
#include "platform/files/file_system.h"

void AnimatedGif::awake() {
    mRawImage = object().get_component<engine::RawImage>();
    mImage = object().get_component<engine::Image>();
    const bool exists = platform::file_exists(path);
    base::log_debug(std::string("FILE EXISTS ") + (exists ? "True" : "False"));
    base::log_debug(path);
    if (!exists) return;
    base::Result<std::vector<uint8_t>> bytes = platform::read_bytes(path);
    if (!bytes) {
        base::log_warning("AnimatedGif cannot read " + path + ": " + bytes.error().reason);
        return;
    }
    base::Result<GifPlayer::GifProtocol::FrameList> frames = GifPlayer::GifProtocol::GetFrames(*bytes, "");
    if (frames) mFrames = std::move(*frames);
}

void AnimatedGif::on_enable() {
    if (mFrames.empty()) return;
    mStop = false;
    // A disable and enable within one delay: the routine has not seen the
    // stop yet and simply goes on, so there is never a second one.
    if (!is_running(routine_)) routine_ = start_routine(Play());
}

void AnimatedGif::on_disable() { mStop = true; }

engine::Routine AnimatedGif::Play() {
    for (;;) {
        if (mStop) {
            mFrameIndex = 0;
            co_return;
        }
        const int count = static_cast<int>(mFrames.size());
        mFrameIndex = ((mFrameIndex % count) + count) % count;
        const GifPlayer::GifProtocol::DecodedGifFrame& frame = mFrames[static_cast<size_t>(mFrameIndex)];
        if (engine::RawImage* raw = mRawImage.get()) raw->texture = frame.texture();
        if (engine::Image* image = mImage.get()) image->sprite = frame.Sprite;
        co_await engine::wait_seconds(frame.DelaySecond);
        ++mFrameIndex;
        if (!Loop && mFrameIndex == count) co_return;
    }
}
