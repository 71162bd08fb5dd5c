/*
 * Polls a video frame by its revision number and, on a change, overwrites one shared engine
 * texture in place, so handles given out earlier see the new picture.
 */
#include "core/player/VideoFrameTexture.h"

namespace player {

VideoFrameTexture::VideoFrameTexture() : texture_(std::make_shared<engine::Texture>()) { texture_->name = "video"; }

bool VideoFrameTexture::refresh(const platform::VideoFrame& frame) {
    // The remembered revision starts at 0, so a first frame still at revision 0 copies nothing and
    // returns false.
    if (frame.revision == copied_revision_) return false;
    copied_revision_ = frame.revision;
    copy_video_frame(frame, *texture_);
    return true;
}

void copy_video_frame(const platform::VideoFrame& frame, engine::Texture& texture) {
    const bool yuv = frame.format == platform::VideoPixels::Yuv420;
    // The match is exact: a buffer too long for its size is refused like one too short.
    const bool sized = frame.width > 0 && frame.height > 0 &&
                       frame.pixels.size() == platform::video_frame_bytes(frame.format, frame.width, frame.height);
    // A frame whose pixels do not fill its size is not shown rather than read past.
    texture.width = sized ? frame.width : 0;
    texture.height = sized ? frame.height : 0;
    texture.format = yuv ? engine::TextureFormat::Yuv420 : engine::TextureFormat::Rgba8;
    texture.yuv = engine::YuvColor{frame.color.bt709, frame.color.full_range};
    if (sized)
        texture.pixels = frame.pixels;
    else
        texture.pixels.clear();
    // Rises by one for an emptied texture too, whatever the frame's own revision: a jump from 4 to
    // 9 there adds 1 here.
    texture.revision += 1;
}

}  // namespace player
