/*
 * Runs delayed method calls and resumes waiting routines, both measured on one clock. Calls sit in
 * a map ordered by due time, while each routine is a task that records what it waits for and which
 * coroutine handle to resume. Once a frame run_due merges due calls and timed wakes into one
 * order, then tests the predicate waits. Both kinds draw from one sequence counter, which breaks
 * ties and keeps entries made during a run out of that run. Stopping only marks a task; reap frees
 * its frame once no routine is running.
 */
#include "engine/scheduler.h"

#include <algorithm>
#include <cassert>

#include "engine/clock.h"
#include "engine/component.h"

namespace engine {

Scheduler::~Scheduler() {
    for (auto& [id, task] : tasks_)
        if (task->top) task->top.destroy();
    tasks_.clear();
}

bool Scheduler::owner_can_run(const Component* owner, const std::weak_ptr<const void>& life) const {
    // The life token is tested first because the owner pointer may dangle once it has expired.
    return !life.expired() && !owner->destroying();
}

// ---- Delayed calls ----

void Scheduler::schedule_call(Component& owner, const MethodTable::Entry& method, float delay, float interval,
                              bool repeating) {
    double wait = std::max(0.0, static_cast<double>(delay));
    std::uint64_t seq = next_seq_++;
    double due = clock_->time_precise() + wait;
    // The sequence number keeps keys unique and ties in scheduling order: two calls made at time
    // 10 with delay 0.5 get keys (10.5, 1) and (10.5, 2) and run in that order.
    calls_.emplace(CallKey{due, seq}, Call{seq, due, &owner, owner.life_token(), &method,
                                           std::max(0.0, static_cast<double>(interval)), repeating});
}

void Scheduler::cancel_calls(const Component& owner, std::string_view method) {
    std::erase_if(calls_, [&](const auto& item) {
        return item.second.owner == &owner && item.second.method->name == method;
    });
}

void Scheduler::cancel_calls(const Component& owner) {
    std::erase_if(calls_, [&](const auto& item) { return item.second.owner == &owner; });
}

bool Scheduler::has_call(const Component& owner, std::string_view method) const {
    return std::any_of(calls_.begin(), calls_.end(), [&](const auto& item) {
        return item.second.owner == &owner && item.second.method->name == method;
    });
}

bool Scheduler::has_call(const Component& owner) const {
    return std::any_of(calls_.begin(), calls_.end(), [&](const auto& item) { return item.second.owner == &owner; });
}

int Scheduler::pending_call_count() const { return static_cast<int>(calls_.size()); }

// ---- Routines ----

Scheduler::Task* Scheduler::find(RoutineId id) {
    auto it = tasks_.find(id);
    return it == tasks_.end() ? nullptr : it->second.get();
}

const Scheduler::Task* Scheduler::find(RoutineId id) const {
    auto it = tasks_.find(id);
    return it == tasks_.end() ? nullptr : it->second.get();
}

// Takes the frame over from the Routine and runs it to its first wait. An empty Routine gives 0; a
// body that never waits is already finished and freed when its id is returned, unless another
// routine is running.
RoutineId Scheduler::start(Component& owner, Routine routine) {
    Routine::Handle handle = routine.release();
    if (!handle) return 0;
    RoutineId id = next_routine_++;
    // Set before the first resume, since the awaitables reach the scheduler through the promise.
    handle.promise().scheduler = this;
    handle.promise().task = id;
    auto task = std::make_unique<Task>();
    task->id = id;
    task->owner = &owner;
    task->owner_life = owner.life_token();
    task->top = handle;
    task->resume_point = handle;
    tasks_.emplace(id, std::move(task));
    resume(id);
    reap();
    return id;
}

void Scheduler::resume(RoutineId id) {
    Task* task = find(id);
    // A running task must not be entered again: resuming a coroutine that is not suspended is
    // undefined behaviour.
    if (!task || task->stopped || task->running || task->top.promise().finished) return;
    task->wait = Wait::None;
    task->predicate = nullptr;
    task->running = true;
    ++running_depth_;
    // This may be the handle of a nested sub-routine rather than the top frame, as each wait
    // stores the coroutine that began it.
    std::coroutine_handle<> point = task->resume_point;
    point.resume();
    --running_depth_;
    // The task object is stable (held by unique_ptr and never freed while running).
    task->running = false;
    // Finishing counts as being stopped, so reap has one condition to test.
    if (task->top.promise().finished) task->stopped = true;
    if (task->stopped) needs_reap_ = true;
}

void Scheduler::stop(RoutineId id) {
    if (Task* task = find(id)) {
        // A routine that stops itself is still on the stack here, so it is only marked and its
        // frame goes after it suspends.
        task->stopped = true;
        needs_reap_ = true;
    }
    reap();
}

void Scheduler::stop_all(const Component& owner) {
    for (auto& [id, task] : tasks_) {
        if (task->owner == &owner) {
            task->stopped = true;
            needs_reap_ = true;
        }
    }
    reap();
}

bool Scheduler::running(RoutineId id) const {
    const Task* task = find(id);
    // A stopped task can stay in the table until reap, so presence alone is not enough.
    return task && !task->stopped;
}

int Scheduler::running_count(const Component& owner) const {
    int count = 0;
    for (const auto& [id, task] : tasks_)
        if (task->owner == &owner && !task->stopped) ++count;
    return count;
}

int Scheduler::routine_count() const {
    int count = 0;
    for (const auto& [id, task] : tasks_)
        if (!task->stopped) ++count;
    return count;
}

void Scheduler::reap() {
    if (running_depth_ > 0 || !needs_reap_) return;  // a frame on the stack is freed once it has suspended
    needs_reap_ = false;
    for (auto it = tasks_.begin(); it != tasks_.end();) {
        Task& task = *it->second;
        if (task.stopped && !task.running) {
            Routine::Handle top = task.top;
            task.top = {};
            it = tasks_.erase(it);
            // Destroying a frame runs its locals' destructors, which may stop
            // or start routines: do it after the task is out of the table.
            if (top) {
                // Raising the depth makes any nested reap return at once, so it cannot erase the
                // entry that `it` points to. Tasks stopped meanwhile set needs_reap_ again and are
                // freed in this pass or a later one.
                ++running_depth_;
                top.destroy();
                --running_depth_;
            }
        } else {
            ++it;
        }
    }
}

// Drops the component's calls and stops its routines. One that is running at this moment is freed
// later, when it has suspended.
void Scheduler::forget(const Component& owner) {
    cancel_calls(owner);
    stop_all(owner);
}

void Scheduler::wait_seconds(RoutineId id, std::coroutine_handle<> resume_point, float seconds) {
    Task* task = find(id);
    assert(task);
    task->wait = Wait::Seconds;
    task->resume_point = resume_point;
    task->due = clock_->time_precise() + std::max(0.0, static_cast<double>(seconds));
    // Even a zero wait skips the current frame. At time 2.0 in frame 120, a wait of 0.5 gives due
    // 2.5 and min_frame 121, and both must be reached.
    task->min_frame = clock_->frame_count() + 1;
    task->seq = next_seq_++;
}

void Scheduler::wait_next_frame(RoutineId id, std::coroutine_handle<> resume_point) {
    Task* task = find(id);
    assert(task);
    task->wait = Wait::NextFrame;
    task->resume_point = resume_point;
    // Not a deadline: run_due ignores it when choosing next-frame waits and uses it only to sort
    // them among the timed entries.
    task->due = clock_->time_precise();
    task->min_frame = clock_->frame_count() + 1;
    task->seq = next_seq_++;
}

void Scheduler::wait_until(RoutineId id, std::coroutine_handle<> resume_point, std::function<bool()> predicate) {
    Task* task = find(id);
    assert(task);
    task->wait = Wait::Until;
    task->resume_point = resume_point;
    task->predicate = std::move(predicate);
    task->min_frame = clock_->frame_count() + 1;
    task->seq = next_seq_++;
}

void Scheduler::run_due() {
    const double now = clock_->time_precise();
    const std::int64_t frame = clock_->frame_count();
    // Entries made from here on wait for the next frame, so a zero delay or a
    // routine that waits again cannot loop within one frame.
    const std::uint64_t limit = next_seq_;

    struct Due {
        double due;
        std::uint64_t seq;
        bool is_call;
        std::uint64_t key;  // call seq or routine id
    };
    std::vector<Due> due;
    for (const auto& [key, call] : calls_) {
        if (call.due > now) break;  // ordered by due time: the rest are later
        if (call.seq < limit) due.push_back({call.due, call.seq, true, call.seq});
    }
    for (const auto& [id, task] : tasks_) {
        if (task->stopped || task->running || task->seq >= limit || frame < task->min_frame) continue;
        if ((task->wait == Wait::Seconds && task->due <= now) || task->wait == Wait::NextFrame)
            due.push_back({task->due, task->seq, false, id});
    }
    // Calls and wakes share this order: a wake due at 1.2 runs before a call due at 1.3, and equal
    // times fall back to the sequence number.
    std::sort(due.begin(), due.end(), [](const Due& a, const Due& b) {
        return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });

    for (const Due& item : due) {
        if (item.is_call) {
            auto it = calls_.find(CallKey{item.due, item.key});
            if (it == calls_.end()) continue;  // cancelled by an earlier entry
            Call call = it->second;
            // Removed before invoking, so the method can schedule or cancel calls freely; the copy
            // above stays valid.
            calls_.erase(it);
            if (!owner_can_run(call.owner, call.owner_life)) continue;
            if (call.repeating) {
                std::uint64_t seq = next_seq_++;
                Call next = call;
                next.seq = seq;
                // Counted from the due time, not from now, so late frames cause no drift: due 1.0
                // with interval 0.5, run at 1.2, gives 1.5. After a long frame the missed runs
                // catch up one per frame.
                next.due = call.due + call.interval;
                // Queued before the method runs, so the method can cancel its own repetition.
                calls_.emplace(CallKey{next.due, seq}, next);
            }
            call.method->invoke(*call.owner);
        } else {
            Task* task = find(item.key);
            // The sequence number identifies one particular wait, so a routine that has moved on
            // to another wait is not resumed for the old one.
            if (!task || task->seq != item.seq || task->stopped) continue;
            if (!owner_can_run(task->owner, task->owner_life)) continue;
            resume(item.key);
            reap();
        }
    }

    // Predicate waits, in the order they began waiting.
    std::vector<std::pair<std::uint64_t, RoutineId>> waiting;
    for (const auto& [id, task] : tasks_)
        if (!task->stopped && !task->running && task->wait == Wait::Until && task->seq < limit &&
            frame >= task->min_frame)
            waiting.emplace_back(task->seq, id);
    // Pairs sort by sequence number first, which is the order the waits began.
    std::sort(waiting.begin(), waiting.end());
    for (const auto& [seq, id] : waiting) {
        Task* task = find(id);
        if (!task || task->seq != seq || task->stopped || task->wait != Wait::Until) continue;
        if (!owner_can_run(task->owner, task->owner_life)) continue;
        // A copy: the predicate may stop its own routine, which frees the task.
        std::function<bool()> predicate = task->predicate;
        // A false result leaves the wait and its sequence number as they were, so it is tested
        // again next frame in the same place.
        if (predicate && !predicate()) continue;
        // Looks the task up again by id, so nothing is resumed if the predicate stopped its own
        // routine.
        resume(id);
        reap();
    }
    reap();
}

}  // namespace engine
