// Strict, locale-independent readers for the numbers of a story document:
// int32 and XML Schema float, both with surrounding XML blanks allowed.
// Nothing here consults the C locale or accepts C-library spellings.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/result.h"

namespace story_xml {

// Decimal with an optional sign; empty text, inner blanks, points, hex and
// out-of-range values are refused.
base::Result<int32_t> parse_xml_int(std::string_view text);

// Decimal digits with optional sign, point and exponent, or exactly "INF",
// "-INF" or "NaN" ("inf", "Infinity", "1,5", hex floats are refused).
base::Result<float> parse_xml_float(std::string_view text);

}  // namespace story_xml
