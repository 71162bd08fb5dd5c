// XML number readers on top of base's strict parsers; the XML specials are
// handled here because base refuses every spelling of infinity and NaN.
#include "core/story/xml_numbers.h"

#include <limits>

#include "base/text.h"

namespace story_xml {

base::Result<int32_t> parse_xml_int(std::string_view text) { return base::parse_int32(text, base::Blanks::Allow); }

base::Result<float> parse_xml_float(std::string_view text) {
    const std::string_view trimmed = base::trim_xml_blanks(text);
    if (trimmed == "INF") return std::numeric_limits<float>::infinity();
    if (trimmed == "-INF") return -std::numeric_limits<float>::infinity();
    if (trimmed == "NaN") return std::numeric_limits<float>::quiet_NaN();
    return base::parse_float(trimmed, base::Blanks::Refuse);
}

}  // namespace story_xml
