// Turns the video player's frame (a platform::VideoFrame, which knows nothing
// of the engine) into the engine texture the sphere's material shows. The
// texture handle stays the same for the player's life; its revision rises
// whenever new pixels are copied in, so the renderer uploads them again.
#pragma once

#include "engine/resources.h"
#include "platform/video/video_player.h"

namespace player {

class VideoFrameTexture {
public:
    VideoFrameTexture();

    // Copies the frame when its revision differs from the last one copied.
    // Returns whether the texture changed.
    bool refresh(const platform::VideoFrame& frame);

    const engine::TextureHandle& texture() const { return texture_; }

private:
    engine::TextureHandle texture_;
    std::uint64_t copied_revision_ = 0;
};

// The frame's pixels, size and layout into `texture` (emptied when the pixels
// do not fill the size), raising its revision.
void copy_video_frame(const platform::VideoFrame& frame, engine::Texture& texture);

}  // namespace player
