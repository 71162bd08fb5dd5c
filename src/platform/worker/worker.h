// One background thread owned by its holder (the zip extraction runs on one).
// The task gets a stop token; the owner asks it to stop and always joins it,
// at the latest in the destructor, so no thread outlives its owner. Values
// the task shares with the main thread are std::atomic (see ExtractionProgress).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>

namespace platform {

class Worker {
public:
    using Task = std::function<void(std::stop_token)>;

    Worker() = default;
    ~Worker();  // stop request, then join
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Runs `task` on a new thread. A task still running from an earlier start
    // is asked to stop and joined first, so two never overlap.
    void start(Task task);

    // Asks the running task to stop; it ends at its next check.
    void request_stop();
    // Waits for the task to end; nothing when none was started.
    void join();
    // Stop request and join.
    void stop_and_join();
    // Joins when the task has already ended (never blocks); true when no
    // thread is left.
    bool try_join();

    // Started and its task has not returned yet.
    bool running() const;
    // The task has returned (its results are visible once this is true).
    bool finished() const;

private:
    std::jthread thread_;
    std::shared_ptr<std::atomic<bool>> finished_;
};

}  // namespace platform
