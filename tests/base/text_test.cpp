/*
 * Pins down the text helpers: strict integer and float parsing, number formatting, and the
 * replace, split and after_last string functions. The parsers are driven from tables whose rows
 * hold an input, whether it must be accepted and the value expected. The remaining tests assert on
 * single calls, and one of them runs under a decimal-comma C locale to show that neither parsing
 * nor formatting depends on it.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "base/text.h"
#include "support/decimal_comma_locale.h"

namespace {

struct IntCase {
    const char* text;
    base::Blanks blanks;
    bool ok;
    int32_t value;
};

TEST(ParseInt32, AcceptsOnlyStrictDecimal) {
    // Both int32 limits are tried together with the first value beyond them. The minimum is
    // written as -2147483647 - 1 because 2147483648 does not fit in an int and the minus sign
    // applies only after the literal has its type.
    const IntCase cases[] = {
        {"3", base::Blanks::Refuse, true, 3},
        {" 3 ", base::Blanks::Allow, true, 3},
        {"\n3\t", base::Blanks::Allow, true, 3},
        {" 3", base::Blanks::Refuse, false, 0},
        {"+3", base::Blanks::Refuse, true, 3},
        {"-0", base::Blanks::Refuse, true, 0},
        {"2147483647", base::Blanks::Refuse, true, 2147483647},
        {"-2147483648", base::Blanks::Refuse, true, -2147483647 - 1},
        {"2147483648", base::Blanks::Refuse, false, 0},
        {"-2147483649", base::Blanks::Refuse, false, 0},
        {"3.0", base::Blanks::Refuse, false, 0},
        {"0x10", base::Blanks::Refuse, false, 0},
        {"", base::Blanks::Allow, false, 0},
        {"  ", base::Blanks::Allow, false, 0},
        {"+", base::Blanks::Refuse, false, 0},
        {"3 4", base::Blanks::Allow, false, 0},
        {"\xd9\xa3", base::Blanks::Refuse, false, 0},  // ARABIC-INDIC DIGIT THREE
    };
    for (const IntCase& c : cases) {
        auto result = base::parse_int32(c.text, c.blanks);
        EXPECT_EQ(result.ok(), c.ok) << '"' << c.text << '"';
        // The value is read only if parsing succeeded, so a wrongly refused row fails the check
        // above without reading a missing value.
        if (c.ok && result.ok()) { EXPECT_EQ(*result, c.value) << '"' << c.text << '"'; }
    }
}

struct FloatCase {
    const char* text;
    bool ok;
    float value;
};

TEST(ParseFloat, AcceptsDecimalGrammarOnly) {
    // Range errors are not symmetric: 1e-60 is too small for a float and becomes zero, while 1e50
    // is too large and is refused.
    const FloatCase cases[] = {
        {"1.5", true, 1.5f}, {"-1e3", true, -1000.0f}, {".5", true, 0.5f}, {"5.", true, 5.0f},
        {"+2.25E-1", true, 0.225f}, {"1e-60", true, 0.0f},
        {"inf", false, 0}, {"Infinity", false, 0}, {"NaN", false, 0}, {"1,5", false, 0},
        {"0x1p3", false, 0}, {"", false, 0}, {".", false, 0}, {"1e", false, 0}, {"1e50", false, 0},
    };
    for (const FloatCase& c : cases) {
        auto result = base::parse_float(c.text);
        EXPECT_EQ(result.ok(), c.ok) << '"' << c.text << '"';
        if (c.ok && result.ok()) { EXPECT_FLOAT_EQ(*result, c.value) << '"' << c.text << '"'; }
    }
}

TEST(ParseFloat, IgnoresTheCLocale) {
    // A locale with a decimal comma must not change what a point means.
    test_support::DecimalCommaLocale comma;
    // Under a locale with a decimal point the checks below would pass without proving anything.
    if (!comma.active()) GTEST_SKIP() << "no decimal-comma locale could be installed";
    auto result = base::parse_float("1.5");
    ASSERT_TRUE(result.ok());
    EXPECT_FLOAT_EQ(*result, 1.5f);
    EXPECT_FALSE(base::parse_float("1,5").ok());
    EXPECT_EQ(base::format_float(1.5f), "1.5");
}

TEST(FormatFloat, IsShortestRoundTrip) {
    EXPECT_EQ(base::format_float(0.1f), "0.1");
    EXPECT_EQ(base::format_float(-3.0f), "-3");
    EXPECT_EQ(base::format_int(-12), "-12");
}

TEST(StringHelpers, ReplaceSplitAfterLast) {
    EXPECT_EQ(base::replace_all("a/play/b/play", "/play", ""), "a/b");
    // Matches do not overlap and are taken from the left: the first two letters become b and the
    // third stays.
    EXPECT_EQ(base::replace_all("aaa", "aa", "b"), "ba");
    EXPECT_EQ(base::split("a,,b", ','), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(base::split("", ','), (std::vector<std::string>{""}));
    EXPECT_EQ(base::after_last("http://h/x/pic.jpg", '/'), "pic.jpg");
    EXPECT_EQ(base::after_last("http://h/x/", '/'), "");
    EXPECT_EQ(base::after_last("bare", '/'), "bare");
}

}  // namespace
