// The analytics session id: "APP" and 40 to 45 characters (count and each
// character drawn uniformly). The random source is passed in so tests can seed it.
#pragma once

#include <random>
#include <string>
#include <string_view>

namespace analytics {

// 61 characters: the lower-case letters lack "i".
inline constexpr std::string_view kSessionIdAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghjklmnopqrstuvwxyz";
inline constexpr std::string_view kSessionIdPrefix = "APP";
inline constexpr int kSessionIdMinChars = 40;
inline constexpr int kSessionIdMaxChars = 45;

std::string make_session_id(std::mt19937_64& random);

}  // namespace analytics
