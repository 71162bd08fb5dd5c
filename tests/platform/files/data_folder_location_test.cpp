/*
 * Checks how the data and settings folders are chosen from a command-line value and environment
 * variables. The environment is passed in as a function, so each test supplies its own variables
 * and the real ones play no part. The resolvers return a path or an error, and the expected
 * strings show both the order of preference and the clean-up of the chosen path.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/files/data_folder_location.h"

namespace {

platform::EnvironmentReader environment(std::map<std::string, std::string> values) {
    // The map is captured by copy, so the reader stays valid after the argument is gone. An unset
    // name gives nullopt, while a variable set to "" gives an empty string; the tests use both.
    return [values](std::string_view name) -> std::optional<std::string> {
        auto found = values.find(std::string(name));
        if (found == values.end()) return std::nullopt;
        return found->second;
    };
}

TEST(DataFolderLocation, CommandLineThenVariableThenXdgThenHome) {
    const auto all = environment({{"VIEWER_DATA_DIR", "/env/data/"},
                                  {"XDG_DATA_HOME", "/xdg"},
                                  {"HOME", "/home/u"}});
    EXPECT_EQ(platform::resolve_data_folder("/cli/data//", all).value(), "/cli/data");
    // An empty command-line value counts as not given, just like nullopt. Explicit folders are
    // used as they are, with trailing slashes cut, while the XDG and HOME fallbacks get an
    // application subfolder.
    EXPECT_EQ(platform::resolve_data_folder("", all).value(), "/env/data");
    EXPECT_EQ(platform::resolve_data_folder(std::nullopt, all).value(), "/env/data");
    EXPECT_EQ(platform::resolve_data_folder(std::nullopt, environment({{"VIEWER_DATA_DIR", ""},
                                                                       {"XDG_DATA_HOME", "/xdg/"},
                                                                       {"HOME", "/home/u"}}))
                  .value(),
              "/xdg/viewer360");
    // A relative XDG value is invalid by the base-directory rules: ignored.
    EXPECT_EQ(platform::resolve_data_folder(std::nullopt, environment({{"XDG_DATA_HOME", "rel"},
                                                                       {"HOME", "/home/u"}}))
                  .value(),
              "/home/u/.local/share/viewer360");
    EXPECT_FALSE(platform::resolve_data_folder(std::nullopt, environment({})).ok());
}

TEST(DataFolderLocation, RelativeOverridesAreTakenFromTheCurrentFolderAndRootIsRefused) {
    const auto none = environment({});
    // The expected path is built from the current folder at run time, because it depends on where
    // the tests are started.
    const std::string cwd = std::filesystem::current_path().string();
    EXPECT_EQ(platform::resolve_data_folder("data/./p", none).value(), cwd + "/data/p");
    EXPECT_FALSE(platform::resolve_data_folder("/", none).ok());
    // The root check applies to the cleaned path: "/a/.." reduces to "/" and is refused like "/"
    // itself. The next line shows that the environment variable is held to the same rule.
    EXPECT_FALSE(platform::resolve_data_folder("/a/..", none).ok());
    EXPECT_FALSE(platform::resolve_data_folder(std::nullopt, environment({{"VIEWER_DATA_DIR", "//"}})).ok());
}

TEST(DataFolderLocation, SettingsLiveApartFromTheDataFolder) {
    EXPECT_EQ(platform::resolve_settings_folder(environment({{"XDG_CONFIG_HOME", "/cfg"}, {"HOME", "/h"}})).value(),
              "/cfg/viewer360");
    EXPECT_EQ(platform::resolve_settings_folder(environment({{"HOME", "/h"}})).value(), "/h/.config/viewer360");
}

}  // namespace
