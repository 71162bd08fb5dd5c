#include "core/player/VideoFrameTexture.h"

namespace player {

VideoFrameTexture::VideoFrameTexture() : texture_(std::make_shared<engine::Texture>()) { texture_->name = "video"; }

bool VideoFrameTexture::refresh(const platform::VideoFrame& frame) {
    if (frame.revision == copied_revision_) return false;
    copied_revision_ = frame.revision;
    bool sized =
        frame.width > 0 && frame.height > 0 &&
        frame.pixels.size() == static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height) * 4;
    // A frame whose pixels do not fill its size is not shown rather than read past.
    texture_->width = sized ? frame.width : 0;
    texture_->height = sized ? frame.height : 0;
    if (sized)
        texture_->pixels = frame.pixels;
    else
        texture_->pixels.clear();
    texture_->revision += 1;
    return true;
}

}  // namespace player
