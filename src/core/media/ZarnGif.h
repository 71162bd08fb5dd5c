// Plays a GIF's frame set on an image widget at a fixed 0.05 s per frame
// (the GIF's own delays are not kept in the frame folder). Binds a GIF path
// through the scene's ZarnGifLoader, polls until the set is ready, and runs
// one playback chain per component.
#pragma once

#include <string>

#include "base/result.h"
#include "core/media/Gif_Sprites.h"
#include "engine/component.h"
#include "engine/routine.h"
#include "engine/weak.h"
#include "engine/widgets.h"

class ZarnGif : public engine::Component {
public:
    static constexpr float kFrameSeconds = 0.05f;      // one playback step
    static constexpr float kCheckSeconds = 0.2f;       // readiness poll
    static constexpr float kPlayRetrySeconds = 0.5f;   // Play_Gif before ready

    // Set on the component.
    bool Loop = true;                          // false: play once, rest on the last frame
    engine::Weak<engine::RawImage> mRawImage;  // gets the frame's texture when present
    engine::Weak<engine::Image> mImage;        // gets the frame's sprite when present
    bool is_gif_icon = false;                  // set by the hotspot icon set-up; not read here

    // State.
    bool mStop = true;         // the chain stops at its next step when set
    int mFrameIndex = 0;       // frame shown by the chain
    bool startable = false;    // playback was asked for and not stopped since
    bool active = false;       // the object is active (from enable and disable)
    int gif_id = 9999;         // registry id; 9999 while not ready
    std::string gif_path;      // the registered path
    bool playing = false;      // the per-frame mode of Play_Sprite is on
    int cur_frame = -1;        // frame of the per-frame mode

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

    // Binds a GIF file: "//" becomes "/", a missing file shows error "13" on
    // the scene's notification panel, the set is registered and then polled
    // every 0.2 s until ready. The failure is returned (gif_id is unchanged).
    base::Status Register_Gif(const std::string& path);
    // Starts playback once ready (retrying every 0.5 s until then).
    void Play_Gif();
    // Ends playback; the frame shown stays on the widget.
    void Stop_Gif();
    void Check_Gif_Avaiability();
    void Play_Delayed();
    // The per-frame mode: one frame further every displayed frame.
    void Play_Sprite();

protected:
    void on_enable() override;
    void on_disable() override;
    void update() override;

private:
    engine::Routine Play();
    const Gif_Sprites* frame_set() const;
    void start_chain();
    void show(const engine::SpriteHandle& frame);

    engine::RoutineId chain_ = 0;
};
