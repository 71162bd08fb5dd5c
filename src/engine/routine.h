// Routine: a C++20 coroutine that runs on a component, for the system's
// "long operations" (poll a state every frame or every 0.1 s, wait N seconds,
// wait for a request). Started with Component::start_routine; the awaitables
// below are the only ways to wait. Not a general task library: no values are
// returned, no threads are involved.
//
//     engine::Routine Uploader::Upload() {
//         auto request = http.post(...);
//         co_await engine::wait_done(request);      // anything with bool done() const
//         if (request->ok()) ...
//         co_await engine::wait_seconds(0.1f);
//         co_await engine::next_frame();
//         co_await engine::wait_until([this] { return state != 2; });
//         co_await Other_Routine();                  // runs it to its end, then goes on
//     }
//     start_routine(Upload());
//
// Rules (the scheduler in world.h applies them):
//  - start_routine runs the body at once, up to its first wait, before it
//    returns. A routine that is never started never runs; destroying an
//    unstarted Routine just frees it.
//  - Waits resume in the "delayed calls and routines" phase of a frame:
//      wait_seconds(s): the first frame whose clock time is at least the
//        waiting time + s, and never the frame it began waiting in;
//      next_frame(): the next frame;
//      wait_until(p) / wait_done(op): p is tested at once (no wait when it
//        already holds), then once per frame, after the timed entries;
//  - A routine ends when its body returns, when it is stopped (stop_routine,
//    stop_all_routines), when its component is destroyed, or when its object
//    stops being active in the hierarchy. Disabling the component alone does
//    not stop it. An ended routine's frame is destroyed and never resumed;
//    a routine that stops itself (or deactivates its own object) while running
//    ends at its next wait.
//  - A routine cannot be started on a component whose object is inactive in
//    the hierarchy (a warning is logged and nothing runs).
//  - Start a member routine on its own component (start_routine(Foo())): the
//    routine's life is tied to the component it is started on, so a routine
//    of A started on B would outlive A if A went first.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

class Scheduler;

// Identifies a started routine; 0 is "none".
using RoutineId = std::uint64_t;

class [[nodiscard]] Routine {
public:
    struct promise_type {
        Scheduler* scheduler = nullptr;          // set when started (or when awaited by a started routine)
        RoutineId task = 0;                      // the top-level routine this frame runs under
        std::coroutine_handle<> continuation;    // the awaiting routine, for a sub-routine
        bool finished = false;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> handle) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();  // terminates: no exceptions cross a routine
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool valid() const { return static_cast<bool>(handle_); }

    // co_await on a Routine inside another routine runs it as a sub-routine.
    struct Awaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.done(); }
        std::coroutine_handle<> await_suspend(Handle parent) noexcept;
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() && { return Awaiter{handle_}; }

    Handle release() { return std::exchange(handle_, {}); }

private:
    explicit Routine(Handle handle) : handle_(handle) {}
    Handle handle_;
};

struct WaitSeconds {
    float seconds = 0.0f;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle handle) const;
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle handle) const;
    void await_resume() const noexcept {}
};

struct WaitUntil {
    std::function<bool()> predicate;
    bool await_ready() const { return !predicate || predicate(); }
    void await_suspend(Routine::Handle handle);
    void await_resume() const noexcept {}
};

inline WaitSeconds wait_seconds(float seconds) { return WaitSeconds{seconds}; }
inline NextFrame next_frame() { return NextFrame{}; }
inline WaitUntil wait_until(std::function<bool()> predicate) { return WaitUntil{std::move(predicate)}; }

// Waits until an asynchronous operation (anything with `bool done() const`)
// reports done. The shared_ptr form keeps the operation alive while waiting;
// the reference form needs the operation to outlive the wait.
template <typename Op>
WaitUntil wait_done(std::shared_ptr<Op> operation) {
    return WaitUntil{[operation] { return !operation || operation->done(); }};
}
template <typename Op>
WaitUntil wait_done(const Op& operation) {
    return WaitUntil{[&operation] { return operation.done(); }};
}

// A routine that runs `step` at once and then every `interval` seconds for as
// long as `step` returns true. `step` typically captures its component's
// `this`, which is safe: the routine ends with the component.
Routine poll_every(float interval, std::function<bool()> step);

}  // namespace engine
