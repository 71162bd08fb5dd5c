/*
 * Checks that nested log captures each collect the messages logged during their own lifetime, in
 * order, so the outer one also holds what the inner one saw.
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
