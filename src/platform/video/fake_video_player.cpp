/*
 * Plays a scripted video without decoding anything: a few flags and a time value make up the whole
 * player. prepare() or play() starts a countdown that update() works off; advance() moves the time
 * and merely marks the end, which the next update() reports. Events therefore fire from update()
 * alone, and a test has to call it after advance() to see the end.
 */
#include "platform/video/fake_video_player.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace platform {

FakeVideoPlayer::FakeVideoPlayer() : texture_(std::make_shared<VideoFrame>()) {}

int FakeVideoPlayer::count(const std::string& call) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

void FakeVideoPlayer::set_frame_size(int width, int height) {
    frame_width_ = std::max(1, width);
    frame_height_ = std::max(1, height);
}

void FakeVideoPlayer::set_address(const std::string& address) {
    calls.push_back("set_address " + address);
    stop();
    calls.pop_back();  // the implied stop is not the caller's
    address_ = address;
    error_.reset();
}

void FakeVideoPlayer::prepare() {
    calls.push_back("prepare");
    if (prepared_ || preparing_) return;
    preparing_ = true;
    prepare_left_ = prepare_updates_;
}

void FakeVideoPlayer::play() {
    calls.push_back("play");
    if (address_.empty()) return;
    if (!prepared_) {
        play_when_prepared_ = true;
        paused_ = false;
        if (!preparing_) {
            preparing_ = true;
            prepare_left_ = prepare_updates_;
        }
        return;
    }
    if (ended_) time_ = 0.0;
    ended_ = false;
    playing_ = true;
    paused_ = false;
}

void FakeVideoPlayer::pause() {
    calls.push_back("pause");
    play_when_prepared_ = false;
    playing_ = false;
    if (prepared_ || preparing_) paused_ = true;
}

void FakeVideoPlayer::stop() {
    calls.push_back("stop");
    preparing_ = prepared_ = playing_ = paused_ = play_when_prepared_ = ended_ = end_pending_ = false;
    time_ = 0.0;
}

void FakeVideoPlayer::set_time(double seconds) {
    std::ostringstream text;
    text << "set_time " << seconds;
    calls.push_back(text.str());
    time_ = clamp_video_time(seconds, length());
    ended_ = false;
    end_pending_ = false;
}

void FakeVideoPlayer::advance(double seconds) {
    if (!playing_ || !(seconds > 0.0)) return;
    time_ += seconds;
    // With length 10 and time 9.5, advancing by 1.0 gives 10.5: a loop goes on at 0.5, otherwise
    // the time stays at 10 and playing stops. Several rounds in one step still leave a single end
    // event.
    if (stream_length_ > 0.0 && time_ >= stream_length_) {
        end_pending_ = true;
        time_ = loop_ ? std::fmod(time_, stream_length_) : stream_length_;
        if (!loop_) {
            playing_ = false;
            ended_ = true;
        }
    }
}

void FakeVideoPlayer::update() {
    if (preparing_) {
        if (fail_with_) {
            error_ = std::move(fail_with_);
            // Moving out of an optional leaves it engaged, so without this reset the next prepare
            // would fail as well.
            fail_with_.reset();
            preparing_ = false;
            play_when_prepared_ = false;
            fire_error(*error_);
            return;
        }
        // With 2 left, two updates count down and the third one prepares. A negative count matches
        // neither branch and waits until finish_prepare() sets it to 0.
        if (prepare_left_ > 0) {
            --prepare_left_;
        } else if (prepare_left_ == 0) {
            preparing_ = false;
            prepared_ = true;
            time_ = clamp_video_time(time_, stream_length_);
            texture_->width = frame_width_;
            texture_->height = frame_height_;
            texture_->pixels.assign(static_cast<std::size_t>(frame_width_) * frame_height_ * 4, 0);
            texture_->revision += 1;
            fire_prepared();
            // The handler just called may have used stop() or pause(), so both flags are read only
            // now.
            if (play_when_prepared_ && prepared_) {
                play_when_prepared_ = false;
                playing_ = true;
                paused_ = false;
            }
        }
    }
    if (end_pending_) {
        end_pending_ = false;
        fire_end_reached();
    }
}

}  // namespace platform
