// The analytics event records and their file text: compact JSON with a fixed
// member order, written without ever throwing and read back strictly (a text of
// any other shape is refused, so that a rewrite can never drop what it held).
// No file or network access here; AnalyticsStore and AnalyticsManager do that.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

// One recorded event. Members are written in this order.
struct Analytics_Data {
    std::string occurred;  // local time "yyyy-MM-dd HH:mm:ss" when recorded
    std::string type = "VIRTUAL";
    std::string action;  // "OPEN_HOTSPOT", "LOAD_SCENE", ...
    // Identifier and value, plus "ANSWER" for answers; kept in insertion order.
    std::vector<std::pair<std::string, std::string>> additional_data;

    bool operator==(const Analytics_Data&) const = default;
};

// The content of one event file: {"data":[...]}.
struct Data {
    std::vector<Analytics_Data> data;

    bool operator==(const Data&) const = default;
};

namespace analytics {

// Largest event file that is read back; a longer one counts as unreadable and
// is kept aside rather than parsed into memory.
inline constexpr std::size_t kMaxEventFileBytes = 64u * 1024u * 1024u;

// The compact text of one event object. Invalid UTF-8 in any text (hotspot ids
// come from story documents) is replaced by U+FFFD, never thrown on.
std::string event_json(const Analytics_Data& event);

// The compact text of a whole file: {"data":[<event>,<event>...]}.
std::string data_json(const Data& data);

// The text of `file_text` with `event` appended, as data_json would write it.
// `file_text` must be a text that data_json wrote (checked: Malformed if not
// of the form {"data":[...]}).
base::Result<std::string> append_event_json(std::string_view file_text, const Analytics_Data& event);

// Reads a file text back. Refused (Malformed): text that is not JSON, a top
// level other than an object whose only member is the array "data", events that
// are not objects, members other than the four, values that are not strings.
// Missing members read as empty texts. TooLarge above kMaxEventFileBytes.
base::Result<Data> parse_data(std::string_view file_text);

// "yyyy-MM-dd HH:mm:ss" of a broken-down local time.
std::string format_occurred(const std::tm& local_time);

// The current local time in that form.
std::string now_occurred();

}  // namespace analytics
