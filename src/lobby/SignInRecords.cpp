// Reading the sign-in and template records, and the reply and date rules.
#include "lobby/SignInRecords.h"

#include <cctype>
#include <charconv>
#include <ctime>
#include <limits>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

// Turns server replies into records, keeps the template record in the settings, and holds the
// rules for user ids, login times, file names and base addresses. Each FromJson parses the whole
// text first, then copies member by member and stops at the first one of the wrong kind; absent or
// null members keep the record's defaults. Reading, loading and saving a Template walk the same
// two tables, so a member added there reaches all three. Unreadable input comes back as a
// Malformed error or an empty optional, not as an exception.
base::Result<json> parse_object(std::string_view text, const char* what) {
    // The last argument turns exceptions off, so broken text gives a discarded value that the next
    // check must catch. Valid JSON of another kind, such as a list or a bare number, is refused
    // there too, because the callers look members up by name.
    json value = json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded() || !value.is_object()) {
        return base::make_error(base::ErrorKind::Malformed, std::string(what) + " is not a JSON object");
    }
    return value;
}

// A missing or null member counts as success and leaves out as it was. An empty string is a real
// value and overwrites it. A number is refused, not converted.
base::Status read_text(const json& object, const char* member, std::string& out) {
    auto found = object.find(member);
    if (found == object.end() || found->is_null()) return base::Status::success();
    if (!found->is_string()) {
        return base::make_error(base::ErrorKind::Malformed, std::string("member \"") + member + "\" is not text");
    }
    out = found->get<std::string>();
    return base::Status::success();
}

// Accepts an integer or a string holding one, so 7 and "7" both give 7. As in read_text, a missing
// or null member leaves out alone, and out is written only on success.
base::Status read_int(const json& object, const char* member, int32_t& out) {
    auto found = object.find(member);
    if (found == object.end() || found->is_null()) return base::Status::success();
    if (found->is_number_integer()) {
        // Read as 64 bits first so the range can be tested before narrowing: 3000000000 is above
        // 2147483647 and ends in the error below instead of wrapping to a negative number.
        const auto value = found->get<int64_t>();
        if (value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max()) {
            out = static_cast<int32_t>(value);
            return base::Status::success();
        }
    } else if (found->is_string()) {
        const auto& text = found->get_ref<const std::string&>();
        int32_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The number must fill the whole string. For "7a" the conversion stops before the a, so
        // end is not the end of the text and the member is refused; a leading space or plus sign
        // fails as well.
        if (!text.empty() && error == std::errc() && end == text.data() + text.size()) {
            out = value;
            return base::Status::success();
        }
    }
    return base::make_error(base::ErrorKind::Malformed, std::string("member \"") + member + "\" is not an int");
}

// The template's members with their keys, in record order.
struct TextMember {
    // One row links a JSON member name, a settings key and the field that holds the value. The
    // pointer to member lets one loop serve all the fields.
    const char* member;
    const char* key;
    std::string Template::*field;
};
struct IntMember {
    const char* member;
    const char* key;
    int32_t Template::*field;
};

// The settings keys are what Load looks for on the next run, so changing one leaves the value
// saved under the old key unread.
constexpr IntMember kIntMembers[] = {
    {"id", "t_id", &Template::id},
    {"logo_type", "t_logo_type", &Template::logo_type},
    {"tarq", "t_tarq", &Template::tarq},
    {"_virtual", "t_virtual", &Template::_virtual},
    {"h5p", "t_h5p", &Template::h5p},
    {"translation", "t_translation", &Template::translation},
    {"ra", "t_ra", &Template::ra},
    {"active", "t_active", &Template::active},
};
// Keys cannot be worked out from member names: message is stored under t_messages. Change the two
// columns separately and with care.
const TextMember kTextMembers[] = {
    {"guid", "t_guid", &Template::guid},
    {"name", "t_name", &Template::name},
    {"address", "t_address", &Template::address},
    {"contact_person", "t_contact_person", &Template::contact_person},
    {"phone", "t_phone", &Template::phone},
    {"email", "t_email", &Template::email},
    {"logo", "t_logo", &Template::logo},
    {"subdomain", "t_subdomain", &Template::subdomain},
    {"created_at", "t_created_at", &Template::created_at},
    {"updated_at", "t_updated_at", &Template::updated_at},
    {"status", "t_status", &Template::status},
    {"language_id", "t_language_id", &Template::language_id},
    {"color_primary", "t_color_primary", &Template::color_primary},
    {"color_primary_text", "t_color_primary_text", &Template::color_primary_text},
    {"color_secondary", "t_color_secondary", &Template::color_secondary},
    {"color_secondary_text", "t_color_secondary_text", &Template::color_secondary_text},
    {"message", "t_messages", &Template::message},
    {"type", "t_type", &Template::type},
};

bool parse_digits(std::string_view text, int& out) {
    // Nine characters at most, so the largest value, 999999999, fits an int and cannot overflow.
    if (text.empty() || text.size() > 9) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    // The whole text must be used up. For "12x" out already holds 12 when false is returned, so
    // callers must not use it after a failure.
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

// No member is required: an empty object gives a record with its defaults, so a caller has to
// check that the members it needs are filled.
base::Result<JsonClassKesh> JsonClassKesh::FromJson(std::string_view text) {
    auto object = parse_object(text, "client look-up reply");
    if (!object.ok()) return object.error();
    JsonClassKesh record;
    for (auto [member, field] : {std::pair{"server", &JsonClassKesh::server}, std::pair{"public_key", &JsonClassKesh::public_key},
                                 std::pair{"storage_key", &JsonClassKesh::storage_key},
                                 std::pair{"message", &JsonClassKesh::message}, std::pair{"type", &JsonClassKesh::type}}) {
        // The first member of the wrong kind ends the reading with its error, and the partly
        // filled record is dropped.
        auto status = read_text(*object, member, record.*field);
        if (!status.ok()) return status.error();
    }
    return record;
}

base::Result<Stories> Stories::FromJson(std::string_view text) {
    auto object = parse_object(text, "story list");
    if (!object.ok()) return object.error();
    Stories record;
    auto found = object->find("success");
    // No list at all means no stories and is not an error. Inside the list the rule is stricter: a
    // null or numeric entry fails the whole reply. Order and duplicates are kept as sent.
    if (found == object->end() || found->is_null()) return record;
    if (!found->is_array()) return base::make_error(base::ErrorKind::Malformed, "\"success\" is not a list");
    for (const auto& entry : *found) {
        if (!entry.is_string()) return base::make_error(base::ErrorKind::Malformed, "a story address is not text");
        record.success.push_back(entry.get<std::string>());
    }
    return record;
}

base::Result<Template> Template::FromJson(std::string_view text) {
    auto object = parse_object(text, "template reply");
    if (!object.ok()) return object.error();
    Template record;
    // Integers come first, then texts, so when several members are wrong the error names the first
    // in table order, not in the order of the reply.
    for (const auto& m : kIntMembers) {
        auto status = read_int(*object, m.member, record.*m.field);
        if (!status.ok()) return status.error();
    }
    for (const auto& m : kTextMembers) {
        auto status = read_text(*object, m.member, record.*m.field);
        if (!status.ok()) return status.error();
    }
    return record;
}

// Cannot fail: a key that was not stored gives 0 or an empty string. The caller therefore cannot
// tell a template that was not saved from one saved with those values.
Template Template::Load(const platform::Settings& settings) {
    Template record;
    for (const auto& m : kIntMembers) record.*m.field = settings.get_int(m.key, 0);
    for (const auto& m : kTextMembers) record.*m.field = settings.get_string(m.key, "");
    return record;
}

base::Status Template::Save(platform::Settings& settings) const {
    for (const auto& m : kIntMembers) {
        // Stops at the first write that fails. Members written before it stay in the settings, so
        // a failed Save can leave new values next to older ones.
        auto status = settings.set_int(m.key, this->*m.field);
        if (!status.ok()) return status;
    }
    for (const auto& m : kTextMembers) {
        auto status = settings.set_string(m.key, this->*m.field);
        if (!status.ok()) return status;
    }
    return base::Status::success();
}

namespace signin {

// Tries the reply as JSON first and falls back to scanning the raw text, so a reply that is not a
// well-formed object can still yield an id.
std::optional<std::string> user_id_of_reply(std::string_view reply) {
    json value = json::parse(reply.begin(), reply.end(), nullptr, false);
    if (!value.is_discarded() && value.is_object()) {
        auto found = value.find("id");
        if (found != value.end()) {
            if (found->is_string()) return found->get<std::string>();
            // A numeric id becomes its decimal text, so 42 and "42" give the same result.
            if (found->is_number_integer()) return std::to_string(found->get<int64_t>());
        }
    }
    // The fallback keeps the text from the first "id" on, removes the marker, quotes and colons,
    // and cuts at the first comma. For id":"42","name":"x" that leaves 42,namex and returns 42.
    const std::size_t first = reply.find("id");
    if (first == std::string_view::npos) return std::nullopt;
    std::string rest(reply.substr(first));
    // Searches from the start after each removal, because erasing can join a new pair: "iidd"
    // becomes "id" and then nothing. Each pass shortens the text, so the loop ends.
    for (std::size_t at; (at = rest.find("id")) != std::string::npos;) rest.erase(at, 2);
    std::string cleaned;
    for (char c : rest) {
        if (c != '"' && c != ':') cleaned += c;
    }
    const std::size_t comma = cleaned.find(',');
    // The comma marks the end of the id; without one there is no telling where it stops, so no id
    // is returned.
    if (comma == std::string::npos) return std::nullopt;
    return cleaned.substr(0, comma);
}

// Takes what follows the last slash: "stories/17/abc" gives "abc", and an address without a slash
// is returned whole. One that ends in a slash gives an empty id.
std::string story_id_of(std::string_view address) {
    const std::size_t slash = address.rfind('/');
    return std::string(slash == std::string_view::npos ? address : address.substr(slash + 1));
}

std::string format_login_time(std::chrono::system_clock::time_point when) {
    // Whole seconds in UTC, so the text does not depend on the device's time zone and parse_iso
    // can read it back. The start of the Unix epoch gives 1970-01-01T00:00:00Z.
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

namespace {

// Reads "YYYY-MM-DDTHH:MM:SS[.fff][Z|+hh:mm|-hh:mm]" (a space may stand for 'T').
std::optional<std::chrono::system_clock::time_point> parse_iso(std::string_view text) {
    // The length test comes first because the fixed positions after it, up to index 18, are read
    // without further checks. Nineteen is the length of the date and time without fraction or
    // zone.
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != ' ') ||
        text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    int year, month, day, hour, minute, second;
    if (!parse_digits(text.substr(0, 4), year) || !parse_digits(text.substr(5, 2), month) ||
        !parse_digits(text.substr(8, 2), day) || !parse_digits(text.substr(11, 2), hour) ||
        !parse_digits(text.substr(14, 2), minute) || !parse_digits(text.substr(17, 2), second)) {
        return std::nullopt;
    }
    std::size_t at = 19;
    // Digits of a fraction are stepped over and not added, so a time ending in .999 gives the same
    // second as one without it.
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
    }
    // Stays 0 for a text that ends in Z or names no zone, so both are read as UTC.
    int offset_minutes = 0;
    if (at < text.size()) {
        if (text[at] == 'Z' && at + 1 == text.size()) {
        } else if ((text[at] == '+' || text[at] == '-') && text.size() == at + 6 && text[at + 3] == ':') {
            int oh, om;
            if (!parse_digits(text.substr(at + 1, 2), oh) || !parse_digits(text.substr(at + 4, 2), om)) return std::nullopt;
            // "+02:30" gives 2 * 60 + 30 = 150 and "-02:30" gives -150. The offset is subtracted
            // at the end, so 12:00:00+02:30 becomes 09:30:00 UTC.
            offset_minutes = (oh * 60 + om) * (text[at] == '-' ? -1 : 1);
        } else {
            return std::nullopt;
        }
    }
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    // The calendar check knows month lengths and leap years, so 30 February is refused. Second 60
    // is let through for leap seconds and runs on into the next minute.
    if (!date.ok() || hour > 23 || minute > 59 || second > 60) return std::nullopt;
    return std::chrono::sys_days(date) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
           std::chrono::seconds(second) - std::chrono::minutes(offset_minutes);
}

// The device text of older versions: "M/d/yyyy H:mm:ss" with an optional " AM"/" PM", local time.
std::optional<std::chrono::system_clock::time_point> parse_legacy(std::string_view text) {
    // Filled in the order month, day, year, hour, minute, second; each of the first five must be
    // followed by the separator at the same index.
    int parts[6] = {};
    const char separators[] = {'/', '/', ' ', ':', ':'};
    std::size_t at = 0;
    for (int i = 0; i < 6; ++i) {
        const std::size_t begin = at;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
        // The digit run may have any length from 1 to 9, so "3/7/2021 9:05:00" and "03/07/2021
        // 09:05:00" read alike. An empty run fails here.
        if (!parse_digits(text.substr(begin, at - begin), parts[i])) return std::nullopt;
        if (i < 5) {
            if (at >= text.size() || text[at] != separators[i]) return std::nullopt;
            ++at;
        }
    }
    std::string_view rest = text.substr(at);
    int hour = parts[3];
    if (rest == " PM" || rest == " pm") {
        if (hour < 1 || hour > 12) return std::nullopt;
        // The remainder handles noon: 12 PM gives 0 + 12 = 12 and 1 PM gives 13. For AM the
        // remainder alone turns 12 into 0, midnight.
        hour = hour % 12 + 12;
    } else if (rest == " AM" || rest == " am") {
        if (hour < 1 || hour > 12) return std::nullopt;
        hour %= 12;
    } else if (!rest.empty()) {
        return std::nullopt;
    }
    std::tm local{};
    // std::tm counts months from 0 and years from 1900, so March 2021 is stored as 2 and 121.
    local.tm_mon = parts[0] - 1;
    local.tm_mday = parts[1];
    local.tm_year = parts[2] - 1900;
    local.tm_hour = hour;
    local.tm_min = parts[4];
    local.tm_sec = parts[5];
    // A negative value makes mktime work out whether daylight saving time applied on that local
    // date.
    local.tm_isdst = -1;
    // Has to come before mktime, which does not refuse out-of-range values but carries them over:
    // month 13 would become January of the next year.
    if (parts[0] < 1 || parts[0] > 12 || parts[1] < 1 || parts[1] > 31 || hour > 23 || parts[4] > 59 || parts[5] > 60) {
        return std::nullopt;
    }
    const std::time_t seconds = std::mktime(&local);
    // mktime reports failure as -1, which is also the last second before the Unix epoch, so that
    // one moment is refused too.
    if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
    return std::chrono::system_clock::from_time_t(seconds);
}

}  // namespace

std::optional<std::chrono::system_clock::time_point> parse_login_time(std::string_view text) {
    // The order does not change the result: the first layout needs a dash at index 4, while the
    // second allows only digits before its first slash, so no text fits both. A text that fits
    // neither gives an empty optional.
    if (auto iso = parse_iso(text)) return iso;
    return parse_legacy(text);
}

bool is_safe_file_name(std::string_view name) {
    // Refusing a leading dot rules out "." and ".." as well as hidden files.
    if (name.empty() || name.size() > 128 || name.front() == '.') return false;
    for (char c : name) {
        // Only letters, digits, dot, underscore and dash pass, so a name cannot contain a slash
        // and lead into another folder. The cast is needed because isalnum is undefined for
        // negative char values.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-') return false;
    }
    return true;
}

std::string with_trailing_slash(std::string base) {
    // "a/b" becomes "a/b/" and "a/b/" stays as it is. An empty base stays empty, since adding a
    // slash would turn it into the root path.
    if (!base.empty() && base.back() != '/') base += '/';
    return base;
}

}  // namespace signin
