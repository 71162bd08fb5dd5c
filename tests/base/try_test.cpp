// The early-return helpers: a failure comes back unchanged and stops the
// chain, a success carries its value on, and each expression runs once.
#include <gtest/gtest.h>

#include <string>

#include "base/try.h"

namespace {

// Counts the call before it can fail, so failed calls show up in the total too.
base::Result<int> number(bool ok, int* calls) {
    ++*calls;
    if (!ok) return base::make_error(base::ErrorKind::Malformed, "not a number");
    return 7;
}

base::Status check(bool ok, int* calls) {
    ++*calls;
    if (!ok) return base::make_error(base::ErrorKind::Io, "disk gone");
    return {};
}

// All three steps share one counter, so its final value tells how far the chain got. A macro that
// evaluated its expression twice would push the count above the expected one.
base::Result<std::string> chain(bool first_ok, bool second_ok, int* calls) {
    VIEWER_TRY(check(first_ok, calls));
    VIEWER_TRY_ASSIGN(int n, number(second_ok, calls));
    VIEWER_TRY_ASSIGN(const int doubled, number(true, calls));
    return std::to_string(n + doubled);
}

TEST(Try, FailuresReturnUnchangedAndStopTheChain) {
    struct Case {
        bool first_ok, second_ok;
        bool ok;
        // Compared only for failing rows; the value in the successful row has no effect.
        base::ErrorKind kind;
        int calls;
    };
    const Case cases[] = {
        {true, true, true, base::ErrorKind::Internal, 3},
        {false, true, false, base::ErrorKind::Io, 1},
        {true, false, false, base::ErrorKind::Malformed, 2},
    };
    for (const Case& c : cases) {
        int calls = 0;
        base::Result<std::string> result = chain(c.first_ok, c.second_ok, &calls);
        EXPECT_EQ(calls, c.calls);
        // Must stop the test on a mismatch, because the next lines read either the value, 7 + 7 =
        // 14, or the error.
        ASSERT_EQ(result.ok(), c.ok);
        if (c.ok) EXPECT_EQ(*result, "14");
        else EXPECT_EQ(result.error().kind, c.kind);
    }
}

}  // namespace
