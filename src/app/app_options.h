// The viewer's command line: how many frames to run, where its data and
// settings live, and which content server it asks. Parsing only; the folders are resolved and opened by
// open_app_context.
#pragma once

#include <optional>
#include <string>

#include "base/result.h"

namespace app {

struct AppOptions {
    long frames = -1;                       // --frames N: stop after N frames; -1 runs until closed
    std::optional<std::string> data_dir;    // --data-dir DIR: the persistent data folder p
    std::optional<std::string> config_dir;  // --config-dir DIR: stored settings and the credential key
    std::optional<std::string> lookup_url;  // --lookup-url URL: the client look-up address (stored for later starts)
    std::optional<std::string> probe_url;   // --probe-url URL: the connectivity probe's page
    std::optional<std::string> story;       // --story ID: play that downloaded story instead of staying in the lobby
};

// argv[0] is the program. A value-taking option without its value, an empty
// folder, a frame count that is not a whole number >= 0, or an unknown option
// is refused with a reason fit for the terminal.
base::Result<AppOptions> parse_app_options(int argc, const char* const* argv);

}  // namespace app
