/*
 * Connects coroutine frames to the scheduler that resumes them. An awaitable hands its handle and
 * task id to the scheduler found in the promise, while an awaited routine runs by direct transfer
 * of control, parent to child and back at the child's end.
 */
#include "engine/routine.h"

#include <cassert>
#include <exception>

#include "engine/scheduler.h"

namespace engine {

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> handle) noexcept {
    promise_type& promise = handle.promise();
    promise.finished = true;
    // Goes straight on in the awaiting routine. A top-level routine has none, so the no-op handle
    // returns control to whoever resumed it.
    if (promise.continuation) return promise.continuation;
    return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() { std::terminate(); }

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = std::exchange(other.handle_, {});
    }
    return *this;
}

Routine::~Routine() {
    // Empty after release(), so a started routine's frame is left to the scheduler.
    if (handle_) handle_.destroy();
}

std::coroutine_handle<> Routine::Awaiter::await_suspend(Handle parent) noexcept {
    promise_type& child_promise = child.promise();
    child_promise.scheduler = parent.promise().scheduler;
    // Sharing the parent's task id makes a wait inside the child suspend the whole chain under one
    // task.
    child_promise.task = parent.promise().task;
    child_promise.continuation = parent;
    return child;
}

void WaitSeconds::await_suspend(Routine::Handle handle) const {
    assert(handle.promise().scheduler && "a routine waits only once started on a component");
    handle.promise().scheduler->wait_seconds(handle.promise().task, handle, seconds);
}

void NextFrame::await_suspend(Routine::Handle handle) const {
    assert(handle.promise().scheduler && "a routine waits only once started on a component");
    handle.promise().scheduler->wait_next_frame(handle.promise().task, handle);
}

void WaitUntil::await_suspend(Routine::Handle handle) {
    assert(handle.promise().scheduler && "a routine waits only once started on a component");
    // Reached only when await_ready found the predicate false, so it can be moved out here.
    handle.promise().scheduler->wait_until(handle.promise().task, handle, std::move(predicate));
}

Routine poll_every(float interval, std::function<bool()> step) {
    while (step()) co_await wait_seconds(interval);
}

}  // namespace engine
