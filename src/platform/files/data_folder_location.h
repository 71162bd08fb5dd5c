// Where the persistent data folder p and the settings folder are: chosen from
// the command line, the environment and the XDG base-directory defaults.
// Only resolves paths; DataFolder::open creates the folder.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace platform {

// Reads one environment variable; nullopt when unset. Tests pass their own.
using EnvironmentReader = std::function<std::optional<std::string>(std::string_view name)>;
EnvironmentReader process_environment();

inline constexpr std::string_view kAppFolderName = "viewer360";
inline constexpr std::string_view kDataFolderVariable = "VIEWER_DATA_DIR";

// p, in this order of precedence:
//   1. `command_line` (the app's --data-dir value), when given and not empty;
//   2. $VIEWER_DATA_DIR, when set and not empty;
//   3. $XDG_DATA_HOME/viewer360, when XDG_DATA_HOME is absolute;
//   4. $HOME/.local/share/viewer360.
// A relative value of 1 or 2 is taken from the current folder. The result is
// absolute, lexically normal and has no trailing '/'; "/" is refused.
base::Result<std::string> resolve_data_folder(std::optional<std::string_view> command_line,
                                              const EnvironmentReader& environment = process_environment());

// The folder for stored settings and the credential key, kept apart from p
// because the local-data wipe deletes all of p while settings must stay:
// $XDG_CONFIG_HOME/viewer360 when absolute, else $HOME/.config/viewer360.
base::Result<std::string> resolve_settings_folder(const EnvironmentReader& environment = process_environment());

}  // namespace platform
