/*
 * Picks a folder path from the command line, the environment or the home folder and brings it into
 * one absolute, normal form. The first usable source decides, and its failure is returned instead
 * of trying the next one. The environment is read through a passed-in function, so the choice can
 * be driven without changing the process.
 */
#include "platform/files/data_folder_location.h"

#include <cstdlib>
#include <filesystem>

namespace platform {
namespace {

namespace fs = std::filesystem;
using base::ErrorKind;
using base::make_error;

// A variable set to nothing counts as unset, which also lets callers use front() on the value.
std::optional<std::string> non_empty(const EnvironmentReader& environment, std::string_view name) {
    std::optional<std::string> value = environment(name);
    if (value && value->empty()) return std::nullopt;
    return value;
}

// `origin` only labels errors. With the current folder "/home/me", "data/./x/" becomes
// "/home/me/data/x".
base::Result<std::string> normalised_absolute(std::string_view value, std::string_view origin) {
    std::error_code error;
    fs::path path = fs::absolute(fs::path(std::string(value)), error);
    if (error) return make_error(ErrorKind::InvalidArgument, std::string(origin) + ": " + error.message());
    std::string text = path.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    // Tested after normalising, so "/.." is caught too.
    if (text == "/")
        return make_error(ErrorKind::InvalidArgument, std::string(origin) + " names the file system root");
    return text;
}

// XDG: a relative base directory is invalid and must be ignored.
base::Result<std::string> xdg_folder(const EnvironmentReader& environment, std::string_view variable,
                                     std::string_view home_fallback) {
    if (std::optional<std::string> base = non_empty(environment, variable); base && base->front() == '/')
        return normalised_absolute(*base + "/" + std::string(kAppFolderName), variable);
    std::optional<std::string> home = non_empty(environment, "HOME");
    if (!home || home->front() != '/')
        return make_error(ErrorKind::NotFound, "neither " + std::string(variable) + " nor HOME names a folder");
    return normalised_absolute(*home + "/" + std::string(home_fallback) + "/" + std::string(kAppFolderName), "HOME");
}

}  // namespace

EnvironmentReader process_environment() {
    return [](std::string_view name) -> std::optional<std::string> {
        // getenv needs a terminated string, which a view does not promise, hence the copy.
        const char* value = std::getenv(std::string(name).c_str());
        if (value == nullptr) return std::nullopt;
        return std::string(value);
    };
}

// An explicit folder is used as given; the app's folder name is appended only on the XDG and HOME
// routes.
base::Result<std::string> resolve_data_folder(std::optional<std::string_view> command_line,
                                              const EnvironmentReader& environment) {
    if (command_line && !command_line->empty()) return normalised_absolute(*command_line, "--data-dir");
    if (std::optional<std::string> value = non_empty(environment, kDataFolderVariable))
        return normalised_absolute(*value, kDataFolderVariable);
    return xdg_folder(environment, "XDG_DATA_HOME", ".local/share");
}

// The data folder's overrides are not consulted, so moving the data leaves the settings where they
// were.
base::Result<std::string> resolve_settings_folder(const EnvironmentReader& environment) {
    return xdg_folder(environment, "XDG_CONFIG_HOME", ".config");
}

}  // namespace platform
