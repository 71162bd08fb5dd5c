// The scripted fake of VideoPlayer for component tests: prepare finishes (or
// fails) when the test says, time moves only by advance(), and the end
// arrives when the time reaches the scripted length. Events come in update(),
// as with the real player. Every call is recorded.
#pragma once

#include <string>
#include <vector>

#include "platform/video/video_player.h"

namespace platform {

class FakeVideoPlayer : public VideoPlayer {
public:
    FakeVideoPlayer();

    // ---- Script ----
    // Updates a prepare takes: 0 = done at the next update (the default);
    // -1 = never, until finish_prepare() or fail_prepare().
    void set_prepare_updates(int updates) { prepare_updates_ = updates; }
    // The prepare under way succeeds at the next update.
    void finish_prepare() { prepare_left_ = 0; }
    // The prepare under way (or the next) fails at the next update with `error`.
    void fail_prepare(base::Error error) { fail_with_ = std::move(error); }
    // Length once prepared; frame size of the texture.
    void set_stream_length(double seconds) { stream_length_ = seconds; }
    void set_frame_size(int width, int height);
    // Plays `seconds` of video while playing; the end is noticed in update().
    void advance(double seconds);

    // ---- Record ----
    std::vector<std::string> calls;  // "set_address <a>", "prepare", "play", "pause", "stop", "set_time <t>"
    int count(const std::string& call) const;

    // ---- VideoPlayer ----
    void set_address(const std::string& address) override;
    const std::string& address() const override { return address_; }
    void prepare() override;
    bool is_preparing() const override { return preparing_; }
    bool is_prepared() const override { return prepared_; }
    const std::optional<base::Error>& prepare_error() const override { return error_; }
    void play() override;
    void pause() override;
    void stop() override;
    bool is_playing() const override { return playing_; }
    bool is_paused() const override { return paused_; }
    double time() const override { return time_; }
    void set_time(double seconds) override;
    double length() const override { return prepared_ ? stream_length_ : 0.0; }
    void set_loop(bool loop) override { loop_ = loop; }
    bool loop() const override { return loop_; }
    std::shared_ptr<const VideoFrame> frame() const override { return texture_; }
    void update() override;

private:
    std::string address_;
    std::optional<base::Error> error_;
    std::optional<base::Error> fail_with_;
    VideoFrameHandle texture_;
    int prepare_updates_ = 0;
    int prepare_left_ = 0;
    double stream_length_ = 10.0;
    int frame_width_ = 4;
    int frame_height_ = 2;
    bool preparing_ = false;
    bool prepared_ = false;
    bool playing_ = false;
    bool paused_ = false;
    bool play_when_prepared_ = false;
    bool loop_ = false;
    bool ended_ = false;
    bool end_pending_ = false;
    double time_ = 0.0;
};

}  // namespace platform
