// The content folder the local content server serves (server/README.md):
// content.json (the client with its branding template and accounts, and per
// story the files of each address), each story's document with its
// placeholders, thumbnail, media files, an archive per offered resolution and
// its scene videos per resolution. content.json is written last, so a folder
// without it is unfinished.
#pragma once

#include <string>

namespace demo {

inline constexpr const char* kDemoClient = "demo";
inline constexpr const char* kDemoUser = "demo";
// The demo account's password: published in the READMEs; content.json keeps only its hash.
inline constexpr const char* kDemoPassword = "demo360";

// An empty string when written, else the reason.
std::string write_content_folder(const std::string& folder);

}  // namespace demo
