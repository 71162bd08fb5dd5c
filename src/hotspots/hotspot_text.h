// The text steps of the hotspot set-up: whether a story text is given, the
// 1-based part of a split text, and number reads whose failure is the set-up
// failure of that hotspot (a base::Status the creator logs).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/result.h"
#include "base/text.h"
#include "base/try.h"
#include "core/story/story_records.h"

namespace hotspots {

inline bool given(const story_text& text) { return text.has_value() && !text->empty(); }

// Part `n` (counted from 1) of `parts`; a missing part fails the set-up.
inline base::Result<std::string> part_of(const std::vector<std::string>& parts, size_t n, const char* what) {
    if (n == 0 || n > parts.size())
        return base::make_error(base::ErrorKind::Malformed, std::string(what) + ": part " + std::to_string(n) + " of " +
                                                                std::to_string(parts.size()) + " is missing");
    return parts[n - 1];
}

// Surrounding blanks are allowed, as the story editors leave them.
inline base::Result<int> setup_int(const std::string& text, const char* what) {
    auto parsed = base::parse_int32(text, base::Blanks::Allow);
    if (!parsed.ok())
        return base::make_error(base::ErrorKind::Malformed, std::string(what) + " \"" + text + "\" is not an integer");
    return static_cast<int>(parsed.value());
}

inline base::Result<float> setup_float(const std::string& text, const char* what) {
    auto parsed = base::parse_float(text, base::Blanks::Allow);
    if (!parsed.ok())
        return base::make_error(base::ErrorKind::Malformed, std::string(what) + " \"" + text + "\" is not a number");
    return parsed.value();
}

}  // namespace hotspots
