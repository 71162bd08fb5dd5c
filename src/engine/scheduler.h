// Scheduler: the World's queue of delayed calls by method name and of routine
// wakes. Components use it through Component (invoke..., start_routine...);
// the frame loop runs it in its "delayed calls and routines" phase. The
// ordering and lifetime rules are written on Component and in routine.h.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <string_view>
#include <vector>

#include "engine/method_table.h"
#include "engine/routine.h"
#include "engine/weak.h"

namespace engine {

class Clock;
class Component;

class Scheduler {
public:
    explicit Scheduler(const Clock& clock) : clock_(&clock) {}
    ~Scheduler();  // destroys every routine frame still held
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // ---- Delayed calls ----
    void schedule_call(Component& owner, const MethodTable::Entry& method, float delay, float interval, bool repeating);
    void cancel_calls(const Component& owner, std::string_view method);
    void cancel_calls(const Component& owner);
    bool has_call(const Component& owner, std::string_view method) const;
    bool has_call(const Component& owner) const;
    int pending_call_count() const;

    // ---- Routines ----
    RoutineId start(Component& owner, Routine routine);
    void stop(RoutineId id);
    void stop_all(const Component& owner);
    bool running(RoutineId id) const;
    int running_count(const Component& owner) const;
    int routine_count() const;

    // Everything of a component that dies (destroy).
    void forget(const Component& owner);

    // Phase 5 of the frame.
    void run_due();

    // Called by the awaitables of routine.h.
    void wait_seconds(RoutineId task, std::coroutine_handle<> resume_point, float seconds);
    void wait_next_frame(RoutineId task, std::coroutine_handle<> resume_point);
    void wait_until(RoutineId task, std::coroutine_handle<> resume_point, std::function<bool()> predicate);

private:
    struct Call {
        std::uint64_t seq;
        double due;
        Component* owner;
        std::weak_ptr<const void> owner_life;
        const MethodTable::Entry* method;
        double interval;
        bool repeating;
        bool cancelled = false;
    };
    enum class Wait : std::uint8_t { None, Seconds, NextFrame, Until };
    struct Task {
        RoutineId id;
        Component* owner;
        std::weak_ptr<const void> owner_life;
        Routine::Handle top;
        std::coroutine_handle<> resume_point;
        Wait wait = Wait::None;
        double due = 0.0;
        std::int64_t min_frame = 0;
        std::uint64_t seq = 0;
        std::function<bool()> predicate;
        bool running = false;
        bool stopped = false;
    };

    Task* find(RoutineId id);
    const Task* find(RoutineId id) const;
    void resume(RoutineId id);
    void reap();  // frees the frames of tasks that are stopped or finished and not running
    bool owner_can_run(const Component* owner, const std::weak_ptr<const void>& life) const;

    const Clock* clock_;
    using CallKey = std::pair<double, std::uint64_t>;     // (due time, scheduling order)
    std::map<CallKey, Call> calls_;                       // in running order
    std::map<RoutineId, std::unique_ptr<Task>> tasks_;    // by start order; stable addresses
    std::uint64_t next_seq_ = 1;
    RoutineId next_routine_ = 1;
    int running_depth_ = 0;
    bool needs_reap_ = false;  // some task is stopped or finished
};

}  // namespace engine
