// Developer aids of the video hotspot, reached from no viewing flow:
// VIdeoTest plays one fixed address on a video player by keys (S stops, P
// plays, T pauses) into a raw image; VideoYouTubeTest only holds an address.
#pragma once

#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/routine.h"
#include "engine/weak.h"
#include "engine/widgets.h"
#include "platform/video/video_player.h"

class VIdeoTest : public engine::Component {
public:
    std::unique_ptr<platform::VideoPlayer> vp;
    std::string url;
    engine::Weak<engine::RawImage> image;
    bool playing_video = false;
    bool paused = false;

    void Play();
    void Stop();
    void Pause();

protected:
    void update() override;

private:
    engine::Routine Prepare_And_Play();
    void copy_frame();
    engine::TextureHandle texture_ = std::make_shared<engine::Texture>();
    std::uint64_t copied_revision_ = 0;
};

class VideoYouTubeTest : public engine::Component {
public:
    std::string url;
};
