// Reading the additional-data JSON with nlohmann-json, without exceptions
// leaving this file.
#include "hotspots/Additional_Data.h"

#include <nlohmann/json.hpp>

namespace {

// Turns a JSON text into the record's optional members. The parse checks the document as a whole
// first, then looks up each key on its own, so a missing or unusable member stays unset without
// failing the rest.
std::optional<std::string> member(const nlohmann::json& object, const char* key, bool numbers_too) {
    auto found = object.find(key);
    if (found == object.end()) return std::nullopt;
    if (found->is_string()) return found->get<std::string>();
    if (numbers_too && found->is_number()) return found->dump();
    return std::nullopt;
}

}  // namespace

base::Result<Additional_Data> Additional_Data::parse(std::string_view text) {
    nlohmann::json document = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    // Unparsable text arrives as a discarded value, not an exception. A valid "[]" fails the next
    // check, while "{}" succeeds with nothing set.
    if (document.is_discarded()) return base::make_error(base::ErrorKind::Malformed, "not a JSON text");
    if (!document.is_object()) return base::make_error(base::ErrorKind::Malformed, "not a JSON object");
    Additional_Data data;
    data.override_requirements = member(document, "override_requirements", false);
    data.animation_id = member(document, "animation_id", false);
    data.to_time = member(document, "to_time", true);
    return data;
}
