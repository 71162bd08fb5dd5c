/*
 * Checks that a capture records each line logged during its lifetime, while stderr gets a filtered
 * stream. Captures nest, so a line logged under two of them lands in both. The second test moves
 * the shared stderr level from Warning to Debug and back, and what its first half printed decides
 * what the second half may print.
 */
#include <gtest/gtest.h>

#include "base/log.h"

TEST(Log, NestedCapturesSeeTheirOwnLifetime) {
    base::LogCapture outer;
    base::log_debug("first");
    {
        base::LogCapture inner;
        base::log_warning("second");
        EXPECT_EQ(inner.texts(), (std::vector<std::string>{"second"}));
        EXPECT_EQ(inner.lines()[0].level, base::LogLevel::Warning);
    }
    base::log_error("third");
    EXPECT_EQ(outer.texts(), (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_TRUE(outer.contains("hir"));
    EXPECT_FALSE(outer.contains("fourth"));
}

// What reaches the terminal at the user's level: warnings and errors, each
// text once; debug lines only when asked for. Captures see every line.
TEST(Log, TheTerminalGetsEachWarningOnceAndDebugLinesOnlyWhenAsked) {
    base::LogCapture capture;
    base::set_stderr_level(base::LogLevel::Warning);
    testing::internal::CaptureStderr();
    base::log_debug("log test: a debug line");
    for (int i = 0; i < 3; ++i) base::log_warning("log test: the probe failed");
    base::log_error("log test: a failure");
    base::log_error("log test: a failure");
    base::log_warning("log test: another warning");
    const std::string user_level = testing::internal::GetCapturedStderr();
    EXPECT_EQ(user_level,
              "warning: log test: the probe failed\nerror: log test: a failure\nwarning: log test: another warning\n");

    base::set_stderr_level(base::LogLevel::Debug);
    testing::internal::CaptureStderr();
    base::log_debug("log test: a debug line");
    base::log_debug("log test: a debug line");
    // This text already went out at the Warning level, so it stays silent here: the record of
    // printed warnings outlives a level change.
    base::log_warning("log test: the probe failed");
    const std::string debug_level = testing::internal::GetCapturedStderr();
    base::set_stderr_level(base::LogLevel::Warning);
    EXPECT_EQ(debug_level, "log test: a debug line\nlog test: a debug line\n");
    // Seven calls before the level change and three after it, repeats included.
    EXPECT_EQ(capture.texts().size(), 10u);
}
