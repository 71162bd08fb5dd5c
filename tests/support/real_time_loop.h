// A test's frame loop that runs alongside real work on other threads (the
// HTTP client's transfers, an extraction worker) until a condition holds or a
// generous real-time limit passes. A number of frames bounds nothing in real
// time: on an optimised build thousands of frames pass while a worker is still
// writing its first files, and the HTTP client's wait returns at once when no
// transfer is open, so a frame count ran out before the work did.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "platform/http/http_client.h"

namespace test_support {

// Runs `frame`, then checks `done`, until it holds (true) or `limit` has
// passed (false). Between frames it waits on the network while transfers are
// open and otherwise sleeps a millisecond, so a worker thread gets real time
// whatever the build's speed.
inline bool run_frames_until(const std::function<bool()>& done, const std::function<void()>& frame,
                             platform::HttpClient& http,
                             std::chrono::milliseconds limit = std::chrono::seconds(120)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        frame();
        if (http.active_count() > 0) {
            http.wait(std::chrono::milliseconds(3));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return true;
}

}  // namespace test_support
