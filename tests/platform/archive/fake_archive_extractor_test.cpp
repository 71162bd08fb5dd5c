/*
 * Runs the fake extractor on a worker thread and steers it from the test thread through its gate,
 * its stop token and the shared progress counters. Each test joins the worker before it reads
 * `result`, a plain variable which that thread writes.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/archive/fake_archive_extractor.h"

namespace {

TEST(FakeArchiveExtractor, GatedFilesAdvanceOnReleaseAndStopEndsTheRun) {
    platform::FakeArchiveExtractor fake;
    fake.set_file_count(4);
    fake.set_gated(true);
    platform::ExtractionProgress progress;
    std::stop_source stop;
    base::Status result;
    std::jthread worker([&] { result = fake.extract("story.zip", "media", progress, stop.get_token()); });
    fake.release_files(2);
    // Waits until both released files are counted, so the stop finds the run with exactly 2 of 4
    // done; the limit of 5000 rounds keeps the wait from going on for ever.
    for (int waited = 0; progress.files_done.load() < 2 && waited < 5000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop.request_stop();
    worker.join();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, base::ErrorKind::Cancelled);
    EXPECT_EQ(progress.files_done.load(), 2);
    EXPECT_FALSE(fake.running());

    fake.set_gated(false);
    fake.set_result(base::make_error(base::ErrorKind::Malformed, "damaged"));
    platform::ExtractionProgress second;
    EXPECT_EQ(fake.extract("story.zip", "media", second).error().kind, base::ErrorKind::Malformed);
    // The set failure is returned only after all 4 files have been counted.
    EXPECT_EQ(second.files_done.load(), 4);
    EXPECT_EQ(fake.extract_calls(), 2);
    EXPECT_EQ(fake.count_files("story.zip").value(), 4);
}

TEST(FakeArchiveExtractor, UngatingReleasesARunThatIsWaiting) {
    platform::FakeArchiveExtractor fake;
    fake.set_gated(true);
    platform::ExtractionProgress progress;
    // Starts as an error, so success can only come from the run itself.
    base::Status result = base::make_error(base::ErrorKind::Internal, "not run");
    std::jthread worker([&] { result = fake.extract("story.zip", "media", progress); });
    for (int waited = 0; !fake.running() && waited < 5000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    fake.set_gated(false);
    worker.join();  // without a stop token: only ungating can end it
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(progress.files_done.load(), 3);
}

}  // namespace
