// Additional_Data: the hotspot's additional-data JSON object. Every member is
// optional text; a JSON number for `to_time` is taken as its text too, since
// story editors write both.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

struct Additional_Data {
    std::optional<std::string> override_requirements;
    std::optional<std::string> animation_id;  // "0"/"1" fade to black, "2" zoom, "3" none
    std::optional<std::string> to_time;       // seconds, decimal text

    // Fails (Malformed, with the reader's message) when `text` is not a JSON
    // object; members of another type than string are ignored.
    static base::Result<Additional_Data> parse(std::string_view text);
};
