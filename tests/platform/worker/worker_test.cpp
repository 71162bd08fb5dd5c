/*
 * Checks the life of a background task run by a Worker: starting, stopping, joining, replacing and
 * failing. Tasks receive a stop token and have to poll it themselves, since stopping is a request.
 * The tests wait on atomics until a task has demonstrably run, then check that its counter stays
 * still or its result is readable after the join or finished flag.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "base/log.h"
#include "platform/worker/worker.h"

namespace {

using namespace std::chrono_literals;

// A task that counts until asked to stop.
platform::Worker::Task counting(std::shared_ptr<std::atomic<int>> counter) {
    // Capturing the shared pointer by value keeps the counter alive for as long as the task holds
    // it.
    return [counter](std::stop_token stop) {
        while (!stop.stop_requested()) {
            counter->fetch_add(1);
            std::this_thread::sleep_for(1ms);
        }
    };
}

TEST(Worker, TheDestructorStopsAndJoinsTheTask) {
    auto counter = std::make_shared<std::atomic<int>>(0);
    auto exited = std::make_shared<std::atomic<bool>>(false);
    {
        platform::Worker worker;
        worker.start([counter, exited](std::stop_token stop) {
            counting(counter)(stop);
            exited->store(true);
        });
        while (counter->load() == 0) std::this_thread::yield();
        EXPECT_TRUE(worker.running());
    }
    // The flag is set as the task's last step, so it can be relied on here only if the destructor
    // waited.
    EXPECT_TRUE(exited->load());  // joined, not detached
    const int after = counter->load();
    std::this_thread::sleep_for(5ms);
    EXPECT_EQ(counter->load(), after);
}

TEST(Worker, ResultsAreVisibleOnceFinishedAndTryJoinNeverBlocks) {
    platform::Worker worker;
    EXPECT_TRUE(worker.try_join());  // nothing started
    EXPECT_FALSE(worker.finished());
    std::atomic<bool> release{false};
    int result = 0;  // plain: published by the finished flag
    // The task borrows release and result by reference, so it must end before they leave scope.
    worker.start([&](std::stop_token) {
        while (!release.load()) std::this_thread::yield();
        result = 1;
    });
    // The task spins until release is set, so it cannot have ended yet and a blocking call would
    // hang here.
    EXPECT_FALSE(worker.try_join());
    EXPECT_FALSE(worker.finished());
    release = true;
    while (!worker.finished()) std::this_thread::yield();
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(worker.running());
    EXPECT_TRUE(worker.try_join());
    worker.join();  // harmless once joined
}

TEST(Worker, ANewStartStopsAndJoinsThePreviousTask) {
    auto first = std::make_shared<std::atomic<int>>(0);
    auto second = std::make_shared<std::atomic<int>>(0);
    platform::Worker worker;
    worker.start(counting(first));
    while (first->load() == 0) std::this_thread::yield();
    worker.start(counting(second));
    // Read after start returns, when the first task is already joined, so this count is final.
    const int first_final = first->load();
    while (second->load() == 0) std::this_thread::yield();
    std::this_thread::sleep_for(5ms);
    EXPECT_EQ(first->load(), first_final);  // the first task no longer runs
    worker.stop_and_join();
    EXPECT_FALSE(worker.running());
}

// An exception leaving a std::thread's function would call std::terminate, so the worker has to
// catch it inside the thread.
TEST(Worker, AnEscapingExceptionIsLoggedNotFatal) {
    base::LogCapture log;
    platform::Worker worker;
    worker.start([](std::stop_token) { throw std::runtime_error("boom"); });
    // Joining first ensures the task has ended before the flag and the log are checked.
    worker.join();
    EXPECT_TRUE(worker.finished());
    EXPECT_TRUE(log.contains("worker task failed: boom"));
}

}  // namespace
