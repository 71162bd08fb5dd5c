// Event records to and from their compact JSON text (nlohmann's ordered form
// keeps the member order; errors are values, never exceptions).
#include "core/shell/Analytics_Data.h"

#include <cstdio>

#include <nlohmann/json.hpp>

namespace analytics {
namespace {

using Json = nlohmann::ordered_json;

// Turns events into one-line JSON and back, for a file of the form {"data":[event,event]}. Writing
// builds that frame by hand around each dumped event, which lets a new event be spliced in before
// the closing brackets without parsing the rest. Reading is strict: a shape the writer would not
// produce gives an error, and the store then sets the file aside.
Json to_json(const Analytics_Data& event) {
    Json additional = Json::object();
    // A repeated key keeps its first position but takes the last value.
    for (const auto& [key, value] : event.additional_data) additional[key] = value;
    Json object = Json::object();
    object["occurred"] = event.occurred;
    object["type"] = event.type;
    object["action"] = event.action;
    object["additional_data"] = std::move(additional);
    return object;
}

std::string dump(const Json& json) {
    // Compact, no ASCII escaping, ill-formed UTF-8 replaced instead of thrown.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

base::Error malformed(std::string reason) {
    return base::make_error(base::ErrorKind::Malformed, "analytics file: " + std::move(reason));
}

// Must match the frame parse_data accepts and append_event_json cuts open; an empty list is
// exactly these two parts, {"data":[]}, 11 bytes.
constexpr std::string_view kHead = "{\"data\":[";
constexpr std::string_view kTail = "]}";

}  // namespace

std::string event_json(const Analytics_Data& event) { return dump(to_json(event)); }

std::string data_json(const Data& data) {
    std::string text(kHead);
    for (std::size_t i = 0; i < data.data.size(); ++i) {
        if (i > 0) text += ',';
        text += event_json(data.data[i]);
    }
    text += kTail;
    return text;
}

// Only the two ends are checked, not the events between them; the store calls this only for text
// equal to what it last wrote.
base::Result<std::string> append_event_json(std::string_view file_text, const Analytics_Data& event) {
    if (file_text.size() < kHead.size() + kTail.size() || !file_text.starts_with(kHead) ||
        !file_text.ends_with(kTail))
        return malformed("not a compact event list");
    const std::string appended = event_json(event);
    std::string text;
    text.reserve(file_text.size() + appended.size() + 1);
    text.append(file_text.substr(0, file_text.size() - kTail.size()));
    // Anything longer than the bare frame already holds an event and needs a comma: {"data":[A]}
    // plus B loses "]}", then gains ",B]}". An empty list gets no comma.
    if (file_text.size() > kHead.size() + kTail.size()) text += ',';
    text += appended;
    text += kTail;
    return text;
}

base::Result<Data> parse_data(std::string_view file_text) {
    // The size is tested before parsing, so an oversized file costs no parse memory.
    if (file_text.size() > kMaxEventFileBytes)
        return base::make_error(base::ErrorKind::TooLarge,
                                "analytics file of " + std::to_string(file_text.size()) + " bytes");
    // With exceptions off, a syntax error comes back as a discarded value, which has to be tested
    // before any other use.
    const Json json = Json::parse(file_text.begin(), file_text.end(), nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded()) return malformed("not JSON");
    // Exactly one member is allowed because the store rewrites the file from Data, and anything
    // Data cannot hold would be lost.
    if (!json.is_object() || json.size() != 1 || !json.contains("data") || !json["data"].is_array())
        return malformed("top level is not {\"data\":[...]}");
    Data data;
    data.data.reserve(json["data"].size());
    for (const Json& item : json["data"]) {
        if (!item.is_object()) return malformed("an event is not an object");
        Analytics_Data event;
        // Cleared so that an event without "type" reads as empty rather than taking the value a
        // new record starts with.
        event.type.clear();
        for (const auto& [key, value] : item.items()) {
            if (key == "additional_data") {
                if (!value.is_object()) return malformed("additional_data is not an object");
                for (const auto& [name, entry] : value.items()) {
                    if (!entry.is_string()) return malformed("additional_data member is not a string");
                    event.additional_data.emplace_back(name, entry.get<std::string>());
                }
                continue;
            }
            // Covers unknown members too: a number under an unfamiliar name is reported as not a
            // string, not as unknown.
            if (!value.is_string()) return malformed("member \"" + key + "\" is not a string");
            if (key == "occurred") event.occurred = value.get<std::string>();
            else if (key == "type") event.type = value.get<std::string>();
            else if (key == "action") event.action = value.get<std::string>();
            else return malformed("unknown member \"" + key + "\"");
        }
        data.data.push_back(std::move(event));
    }
    return data;
}

// `tm_year` counts from 1900 and `tm_mon` from 0, so 124 and 0 print as "2024-01".
std::string format_occurred(const std::tm& t) {
    char buffer[96];  // room for any int in every field
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return buffer;
}

std::string now_occurred() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's own struct, whereas localtime shares a static one between
    // threads.
    localtime_r(&now, &local);
    return format_occurred(local);
}

}  // namespace analytics
