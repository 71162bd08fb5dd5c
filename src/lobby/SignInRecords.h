// The JSON records of the sign-in chain and the branding template (client
// look-up reply, story list, Template), read with nlohmann-json, plus the small
// text rules the sign-in applies to server replies and stored dates. Nothing
// here talks to the network or the settings beyond the template's keys.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/settings/settings.h"

// The client look-up reply: the content server's base address and its two keys.
struct JsonClassKesh {
    std::string server;       // base address of the client's content server; paths are appended to it
    std::string public_key;   // content server key (pin form), may be empty
    std::string storage_key;  // storage server key, may be empty
    std::string message;
    std::string type;

    // Missing members stay empty; a member of another type than text, or a
    // reply that is not a JSON object, is Malformed.
    static base::Result<JsonClassKesh> FromJson(std::string_view text);
};

// The story-list reply: {"success": ["<address>/<storyId>", ...]}.
struct Stories {
    std::vector<std::string> success;

    static base::Result<Stories> FromJson(std::string_view text);
};

// A server profile of the scene (server settings). It deliberately carries no
// user name or password: built-in credentials are not shipped.
struct Server_Data {
    std::string name;  // server base address
    bool use_this_data = false;
    std::string public_ssl;
    std::string public_ssl_storage;
};

// The client's branding record; member names equal the JSON members.
struct Template {
    int32_t id = 0;
    std::string guid;
    std::string name;
    std::string address;
    std::string contact_person;
    std::string phone;
    std::string email;
    std::string logo;  // path of the logo relative to the server's base address
    int32_t logo_type = 0;
    std::string subdomain;
    std::string created_at;
    std::string updated_at;
    std::string status;
    std::string language_id;
    int32_t tarq = 0;
    int32_t _virtual = 0;
    int32_t h5p = 0;
    int32_t translation = 0;
    int32_t ra = 0;
    int32_t active = 0;
    std::string color_primary;         // HTML colour texts; empty for none
    std::string color_primary_text;
    std::string color_secondary;
    std::string color_secondary_text;
    std::string message;
    std::string type;

    // A missing (or null) member leaves 0 or empty. Int members also take a
    // decimal text ("12"); any other type, or text that is not a JSON object,
    // is Malformed, so a garbled "success" reply never half-fills a template.
    static base::Result<Template> FromJson(std::string_view text);

    // The "t_" keys: "t_" + the member name, except "t_virtual" and
    // "t_messages"; int members as int settings, the rest as text.
    static Template Load(const platform::Settings& settings);
    base::Status Save(platform::Settings& settings) const;

    friend bool operator==(const Template&, const Template&) = default;
};

namespace signin {

// The user id of a sign-in reply. A JSON object with a top-level "id" (text
// or number) gives that; otherwise the text rule: drop everything before the
// first "id", remove every "id", '"' and ':', keep what stands before the
// first ','. nullopt when there is no "id" or no ',' after it.
std::optional<std::string> user_id_of_reply(std::string_view reply);

// The story id of a story-list entry: the part after its last '/'.
std::string story_id_of(std::string_view address);

// "last_online_login": written as ISO 8601 UTC ("2026-12-27T16:45:37Z").
std::string format_login_time(std::chrono::system_clock::time_point when);
// Reads ISO 8601 (with or without a zone; "Z" or +hh:mm) and, for values an
// older version wrote, "M/d/yyyy H:mm:ss" with an optional AM/PM as local
// time. nullopt for anything else.
std::optional<std::chrono::system_clock::time_point> parse_login_time(std::string_view text);

// A name that can stand as one file name: 1-128 of [A-Za-z0-9._-], not
// starting with '.'. Server-given ids pass this before they name a file.
bool is_safe_file_name(std::string_view name);

// Appends '/' when the base address lacks it, so "api/login" never joins the host.
std::string with_trailing_slash(std::string base);

}  // namespace signin
