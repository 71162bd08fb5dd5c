/*
 * Runs one task at a time on its own thread and reports when it has ended. start() first stops and
 * joins the previous thread, then gives the new one a fresh flag, which the thread sets last, even
 * after an exception. Stopping is cooperative: join() waits until the task returns.
 */
#include "platform/worker/worker.h"

#include <exception>
#include <string>

#include "base/log.h"

namespace platform {

Worker::~Worker() { stop_and_join(); }

void Worker::start(Task task) {
    stop_and_join();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    finished_ = finished;
    thread_ = std::jthread([task = std::move(task), finished](std::stop_token stop) {
        // Nothing may escape a thread: an escaping exception would end the process.
        try {
            task(stop);
        } catch (const std::exception& error) {
            base::log_error(std::string("worker task failed: ") + error.what());
        } catch (...) {
            base::log_error("worker task failed");
        }
        // Pairs with the acquire load in finished(), so whoever sees true also sees what the task
        // wrote.
        finished->store(true, std::memory_order_release);
    });
}

void Worker::request_stop() {
    if (thread_.joinable()) thread_.request_stop();
}

void Worker::join() {
    if (thread_.joinable()) thread_.join();
}

void Worker::stop_and_join() {
    request_stop();
    join();
}

bool Worker::try_join() {
    if (!thread_.joinable()) return true;
    if (!finished()) return false;
    thread_.join();
    return true;
}

bool Worker::running() const { return thread_.joinable() && !finished(); }

bool Worker::finished() const { return finished_ && finished_->load(std::memory_order_acquire); }

}  // namespace platform
