// Locale-independent number parsing and formatting, and the small string
// helpers the system's texts need. Parsing is strict: a failure is an error,
// never a silent 0. Nothing here depends on the C locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace base {

enum class Blanks {
    Refuse,  // the text must be the number and nothing else
    Allow,   // leading and trailing XML white space (space, tab, CR, LF) is skipped
};

// Decimal int32 with an optional leading '+' or '-'. Refused: empty text,
// inner blanks, a decimal point, hex prefixes, non-ASCII digits, values
// outside the int32 range.
Result<int32_t> parse_int32(std::string_view text, Blanks blanks = Blanks::Refuse);
Result<int64_t> parse_int64(std::string_view text, Blanks blanks = Blanks::Refuse);

// Decimal float: [sign] digits [. digits] [(e|E) [sign] digits], with at least
// one digit before or after the point (".5" and "5." are accepted). Refused:
// empty text, "inf"/"nan" spellings, hex floats, a decimal comma, values that
// overflow the type. Callers that accept special spellings check them first.
Result<float> parse_float(std::string_view text, Blanks blanks = Blanks::Refuse);
Result<double> parse_double(std::string_view text, Blanks blanks = Blanks::Refuse);

// "-3", "12". Shortest text that reads back to the same float ("0.1", "1e+20").
std::string format_int(int64_t value);
std::string format_float(float value);
std::string format_double(double value);

bool is_xml_blank(char c);  // space, tab, CR, LF
std::string_view trim_xml_blanks(std::string_view text);

bool contains(std::string_view text, std::string_view fragment);
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);
std::string remove_all(std::string_view text, std::string_view fragment);
// Splits at every separator; an empty text gives one empty piece.
std::vector<std::string> split(std::string_view text, char separator);
// The part after the last `separator`, or the whole text when it has none.
std::string_view after_last(std::string_view text, char separator);
std::string to_lower_ascii(std::string_view text);
std::string to_upper_ascii(std::string_view text);
// Appends the UTF-8 bytes of `code`, a Unicode scalar value (at most
// U+10FFFF, no surrogate): the caller has checked it.
void append_utf8(std::string& out, uint32_t code);

}  // namespace base
