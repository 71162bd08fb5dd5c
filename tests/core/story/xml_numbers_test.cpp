// The strict int32 and XML float readers of story documents.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "core/story/xml_numbers.h"
#include "support/decimal_comma_locale.h"

namespace {

using story_xml::parse_xml_float;
using story_xml::parse_xml_int;

// Each row is parsed as a whole: whitespace may surround the number, but a gap inside it, a
// decimal point, an exponent or a hex prefix refuses it. The int32 limits are exact, so 2147483647
// passes and 2147483648, one more, is refused instead of wrapping.
TEST(XmlNumbers, IntTable) {
    const struct {
        const char* text;
        bool ok;
        // Refused rows carry 0 here, but it is not compared.
        int32_t value;
    } cases[] = {
        {"3", true, 3},          {" 3 ", true, 3},         {"\n3\t", true, 3},        {"+3", true, 3},
        {"-0", true, 0},         {"-12", true, -12},       {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},                  {"007", true, 7},
        {"2147483648", false, 0}, {"-2147483649", false, 0}, {"3.0", false, 0},        {"0x10", false, 0},
        {"", false, 0},          {"   ", false, 0},        {"3 4", false, 0},         {"\xD9\xA3", false, 0},
        {"+", false, 0},         {"1e3", false, 0},        {"\xC2\xA0" "3", false, 0},
    };
    for (const auto& c : cases) {
        auto result = parse_xml_int(c.text);
        EXPECT_EQ(result.ok(), c.ok) << '"' << c.text << '"';
        // Both flags are needed before the value is read. A row that disagrees has already been
        // reported above, and a refused result holds no number to dereference.
        if (result.ok() && c.ok) {
            EXPECT_EQ(*result, c.value) << c.text;
        }
    }
}

// Digits may be missing on one side of the point, as in ".5" and "5.", but not on both, and an
// exponent needs digits.
TEST(XmlNumbers, FloatTable) {
    const struct {
        const char* text;
        bool ok;
        float value;
    } cases[] = {
        {"1.5", true, 1.5f},    {"-1e3", true, -1000.f}, {".5", true, 0.5f},  {"5.", true, 5.f},
        {" 2.25\n", true, 2.25f}, {"+4", true, 4.f},     {"1E-2", true, 0.01f},
        {"inf", false, 0},      {"Infinity", false, 0},  {"nan", false, 0},   {"+INF", false, 0},
        {"1,5", false, 0},      {"0x1p3", false, 0},     {"", false, 0},      {".", false, 0},
        {"1e", false, 0},       {"1.5f", false, 0},      {"1 5", false, 0},
    };
    for (const auto& c : cases) {
        auto result = parse_xml_float(c.text);
        EXPECT_EQ(result.ok(), c.ok) << '"' << c.text << '"';
        if (result.ok() && c.ok) {
            EXPECT_FLOAT_EQ(*result, c.value) << c.text;
        }
    }
    // The special values are case-sensitive: INF, -INF and NaN parse, while inf, Infinity and nan
    // are refused in the table.
    EXPECT_TRUE(std::isinf(*parse_xml_float("INF")));
    EXPECT_LT(*parse_xml_float("-INF"), 0);
    EXPECT_TRUE(std::isnan(*parse_xml_float("NaN")));
}

TEST(XmlNumbers, IndependentOfTheLocale) {
    // A decimal-comma locale must change nothing.
    test_support::DecimalCommaLocale comma;
    // Without such a locale the checks below would prove nothing, so the test reports a skip
    // instead of a pass.
    if (!comma.active()) GTEST_SKIP() << "no decimal-comma locale could be installed";
    EXPECT_FLOAT_EQ(*parse_xml_float("1.5"), 1.5f);
    EXPECT_FALSE(parse_xml_float("1,5").ok());
}

}  // namespace
