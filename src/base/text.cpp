/*
 * Converts between text and numbers and offers small string helpers that work on bytes. The public
 * parsers are thin wrappers over two templates, which trim blanks if asked, check the whole text
 * against a strict decimal grammar and return a Malformed error rather than a partial value.
 * Formatting goes through the standard library's conversions. Helpers that return a string_view
 * point into the caller's text, so that text must outlive the result.
 */
#include "base/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

namespace base {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view apply_blanks(std::string_view text, Blanks blanks) {
    return blanks == Blanks::Allow ? trim_xml_blanks(text) : text;
}

template <typename Int>
Result<Int> parse_integer(std::string_view original, Blanks blanks) {
    // The trimmed view is what gets parsed; the untrimmed original is kept for the error messages.
    std::string_view text = apply_blanks(original, blanks);
    if (text.empty()) return make_error(ErrorKind::Malformed, "empty text is not a number");
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Catches a lone sign, which is empty by now, and a second sign, as in "+-5".
    if (text.empty() || !std::all_of(text.begin(), text.end(), is_digit))
        return make_error(ErrorKind::Malformed, "not a decimal integer: \"" + std::string(original) + "\"");
    // Accumulate as a negative number so that the minimum value fits.
    Int value = 0;
    for (char c : text) {
        const Int digit = static_cast<Int>(c - '0');
        // Tests before multiplying, since signed overflow is undefined. For int32_t and a value of
        // -214748364, a next digit of 8 gives the limit -2147483640 / 10 = -214748364 and passes,
        // ending at -2147483648; a 9 gives -2147483639 / 10 = -214748363, and the value below it
        // is refused.
        if (value < (std::numeric_limits<Int>::min() + digit) / 10)
            return make_error(ErrorKind::Malformed, "integer out of range: \"" + std::string(original) + "\"");
        value = static_cast<Int>(value * 10 - digit);
    }
    if (!negative) {
        // The minimum has no positive counterpart, so "2147483648" is refused for int32_t here,
        // before the negation could overflow, while "-2147483648" is returned as it is.
        if (value == std::numeric_limits<Int>::min())
            return make_error(ErrorKind::Malformed, "integer out of range: \"" + std::string(original) + "\"");
        value = static_cast<Int>(-value);
    }
    return value;
}

// Checks the decimal float grammar; std::from_chars alone would also take
// "inf", "nan" and "infinity".
bool is_decimal_float_syntax(std::string_view text) {
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // Counts digits on both sides of the point, so "5." and ".5" pass but "." does not.
    size_t digits = 0;
    while (i < text.size() && is_digit(text[i])) { ++i; ++digits; }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(text[i])) { ++i; ++digits; }
    }
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        size_t exponent_digits = 0;
        while (i < text.size() && is_digit(text[i])) { ++i; ++exponent_digits; }
        // An exponent mark needs at least one digit after it: "1e" and "1e+" are refused.
        if (exponent_digits == 0) return false;
    }
    return i == text.size();
}

template <typename Float>
Result<Float> parse_floating(std::string_view original, Blanks blanks) {
    std::string_view text = apply_blanks(original, blanks);
    if (text.empty()) return make_error(ErrorKind::Malformed, "empty text is not a number");
    if (!is_decimal_float_syntax(text))
        return make_error(ErrorKind::Malformed, "not a decimal number: \"" + std::string(original) + "\"");
    // std::from_chars accepts a leading minus but not a plus.
    if (text.front() == '+') text.remove_prefix(1);
    Float value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // from_chars leaves value untouched in this case, so the result has to be worked out from the
    // text.
    if (ec == std::errc::result_out_of_range) {
        // Underflow to zero is harmless; overflow is refused.
        bool all_zero = std::all_of(text.begin(), text.end(), [](char c) { return !is_digit(c) || c == '0'; });
        size_t e = text.find_first_of("eE");
        bool negative_exponent = e != std::string_view::npos && e + 1 < text.size() && text[e + 1] == '-';
        // As a double, "-1e-400" becomes -0 with its sign kept, while "1e400" has no negative
        // exponent and falls through to the error.
        if (all_zero || negative_exponent) return text.front() == '-' ? -Float(0) : Float(0);
        return make_error(ErrorKind::Malformed, "number out of range: \"" + std::string(original) + "\"");
    }
    if (ec != std::errc() || end != text.data() + text.size())
        return make_error(ErrorKind::Malformed, "not a decimal number: \"" + std::string(original) + "\"");
    return value;
}

template <typename Float>
std::string format_floating(Float value) {
    std::array<char, 64> buffer{};
    // Without a precision, to_chars writes the shortest text that reads back as the same value,
    // whatever the locale. An infinity or NaN comes out as a word, which parse_floating refuses.
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    if (ec != std::errc()) return "0";
    return std::string(buffer.data(), end);
}

}  // namespace

Result<int32_t> parse_int32(std::string_view text, Blanks blanks) { return parse_integer<int32_t>(text, blanks); }
Result<int64_t> parse_int64(std::string_view text, Blanks blanks) { return parse_integer<int64_t>(text, blanks); }
Result<float> parse_float(std::string_view text, Blanks blanks) { return parse_floating<float>(text, blanks); }
Result<double> parse_double(std::string_view text, Blanks blanks) { return parse_floating<double>(text, blanks); }

std::string format_int(int64_t value) { return std::to_string(value); }
std::string format_float(float value) { return format_floating(value); }
std::string format_double(double value) { return format_floating(value); }

bool is_xml_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trim_xml_blanks(std::string_view text) {
    while (!text.empty() && is_xml_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_xml_blank(text.back())) text.remove_suffix(1);
    return text;
}

bool contains(std::string_view text, std::string_view fragment) { return text.find(fragment) != std::string_view::npos; }

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    // An empty fragment matches at every position without moving start forward, so the loop below
    // would never end.
    if (from.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t start = 0;
    for (size_t hit = text.find(from); hit != std::string_view::npos; hit = text.find(from, start)) {
        out.append(text.substr(start, hit - start));
        out.append(to);
        // The search resumes after the match in the source, so inserted text is not searched
        // again: replacing "aa" with "a" in "aaa" gives "aa".
        start = hit + from.size();
    }
    out.append(text.substr(start));
    return out;
}

std::string remove_all(std::string_view text, std::string_view fragment) { return replace_all(text, fragment, ""); }

// Returns one piece more than there are separators, keeping empty ones: "a,,b" gives "a", "" and
// "b", and an empty text gives one empty piece.
std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        size_t hit = text.find(separator, start);
        if (hit == std::string_view::npos) {
            pieces.emplace_back(text.substr(start));
            return pieces;
        }
        pieces.emplace_back(text.substr(start, hit - start));
        start = hit + 1;
    }
}

std::string_view after_last(std::string_view text, char separator) {
    size_t hit = text.rfind(separator);
    // Without a separator the whole text is returned; with one at the very end, an empty view.
    return hit == std::string_view::npos ? text : text.substr(hit + 1);
}

// Changes A to Z only. Bytes of multi-byte UTF-8 characters lie outside that range and pass
// through unchanged.
std::string to_lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string to_upper_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// The lead byte's high bits tell the sequence length, and each following byte carries six bits
// under 0x80. For 0x20AC, the three-byte case gives 0xE0 | 0x2, 0x80 | 0x02 and 0x80 | 0x2C, that
// is E2 82 AC.
void append_utf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace base
