// The app-wide services: where their folders come from (links resolved), that
// each is opened, that a damaged settings file is kept aside, that a start
// clears an earlier run's partial files, and that the pinned keys are read
// from the stored server settings at every check.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "app/app_context.h"
#include "platform/files/file_system.h"
#include "platform/settings/memory_settings.h"
#include "support/temp_folder.h"

namespace {

// Stands in for the process environment, so a test sees just the variables it lists. The map is
// moved into the returned function, which therefore stays usable after this call. A name that is
// not listed gives nullopt, which differs from a variable set to an empty string.
platform::EnvironmentReader environment(std::map<std::string, std::string> values) {
    return [values = std::move(values)](std::string_view name) -> std::optional<std::string> {
        auto found = values.find(std::string(name));
        if (found == values.end()) return std::nullopt;
        return found->second;
    };
}

// Options that put the data and settings folders inside `temp`.
app::AppOptions folders_in(const test_support::TempFolder& temp, const std::string& data = "data",
                           const std::string& config = "config") {
    app::AppOptions options;
    options.data_dir = temp / data;
    options.config_dir = temp / config;
    return options;
}

TEST(AppContext, OpensEveryServiceInTheGivenFolders) {
    test_support::TempFolder temp;
    // The trailing slash is deliberate input: the context is expected to report the folder without
    // it.
    const app::AppOptions options = folders_in(temp, "data/");
    auto opened = app::open_app_context(options, environment({}));
    ASSERT_TRUE(opened.ok()) << opened.error().describe();
    const app::AppContext& context = **opened;

    EXPECT_EQ(context.data_folder.path(), temp / "data");
    EXPECT_TRUE(std::filesystem::is_directory(temp / "data"));
    EXPECT_EQ(context.settings_folder, temp / "config");
    EXPECT_TRUE(std::filesystem::exists(temp / "config/settings.sqlite3"));
    // An ASSERT rather than an EXPECT, because the settings are dereferenced further down.
    ASSERT_TRUE(context.settings && context.credentials && context.http && context.host_resolver);
    EXPECT_TRUE(context.reachability);
    // The options name no probe address, and the context leaves the field empty instead of filling
    // one in.
    EXPECT_FALSE(context.probe_address.has_value());

    // Settings written through the context are there for the next run.
    ASSERT_TRUE(context.settings->set_string("ignore_ssl", "False").ok());
    // Destroys the first context before the second one opens the same folders, so the value read
    // below must have come from disk. The reference `context` must not be used from here on.
    opened->reset();
    auto again = app::open_app_context(options, environment({}));
    ASSERT_TRUE(again.ok()) << again.error().describe();
    EXPECT_EQ((*again)->settings->get_string("ignore_ssl"), "False");
}

TEST(AppContext, ErasingEveryStoredSettingTakesTheSecretsToo) {
    test_support::TempFolder temp;
    const app::AppOptions options = folders_in(temp);
    auto opened = app::open_app_context(options, environment({}));
    ASSERT_TRUE(opened.ok()) << opened.error().describe();
    app::AppContext& context = **opened;

    ASSERT_TRUE(context.settings->set_string("user_name", "ana").ok());
    ASSERT_TRUE(context.credentials->store("user_password", "s3cret").ok());
    // Only the settings are told to delete; the credentials are never asked to. The test thus
    // holds the two stores together: a wipe of the settings has to reach the password as well.
    ASSERT_TRUE(context.settings->delete_all().ok());

    EXPECT_FALSE(context.settings->has("user_name"));
    auto password = context.credentials->load("user_password");
    // A missing secret is a successful load with an empty value, not an error, so the two checks
    // are separate.
    ASSERT_TRUE(password.ok()) << password.error().describe();
    EXPECT_FALSE(password->has_value());
}

TEST(AppContext, ASettingsFolderInsideTheDataFolderIsRefused) {
    test_support::TempFolder temp;
    // Covers both the very same folder and one nested below it. The temp folder is shared by the
    // two rounds, and neither may open.
    for (const char* config : {"data", "data/config"}) {
        const app::AppOptions options = folders_in(temp, "data", config);
        auto opened = app::open_app_context(options, environment({}));
        ASSERT_FALSE(opened.ok()) << config;
        EXPECT_EQ(opened.error().kind, base::ErrorKind::InvalidArgument) << config;
    }
}

// A link must not hide that the settings would lie inside the data folder,
// which the local-data wipe empties: neither a linked settings folder nor a
// linked data folder.
TEST(AppContext, ALinkCannotPutTheSettingsFolderInsideTheDataFolder) {
    test_support::TempFolder temp;
    // Two links are set up: clink leads to d/inside, and dlink leads to outer, which already holds
    // a config folder.
    std::filesystem::create_directories(temp / "d/inside");
    std::filesystem::create_directory_symlink(temp / "d/inside", temp / "clink");
    std::filesystem::create_directories(temp / "outer/config");
    std::filesystem::create_directory_symlink(temp / "outer", temp / "dlink");
    struct Case {
        const char* data;
        const char* config;
    };
    // With the links resolved, the pairs are d with d/inside, d with d/inside/sub, outer with
    // outer/config, and outer with itself. Compared as plain text, none of them looks nested. The
    // sub folder does not exist yet, so the check also has to cope with a path whose last part is
    // still to be created.
    for (const Case& c : {Case{"d", "clink"}, Case{"d", "clink/sub"}, Case{"dlink", "outer/config"},
                          Case{"dlink", "outer"}}) {
        auto opened = app::open_app_context(folders_in(temp, c.data, c.config), environment({}));
        ASSERT_FALSE(opened.ok()) << c.data << " " << c.config;
        EXPECT_EQ(opened.error().kind, base::ErrorKind::InvalidArgument) << opened.error().describe();
    }
    // The refusal has to come before the settings file is created, or a rejected start would leave
    // a database inside the data folder.
    EXPECT_FALSE(std::filesystem::exists(temp / "d/inside/settings.sqlite3"));
    EXPECT_FALSE(std::filesystem::exists(temp / "outer/config/settings.sqlite3"));

    // A link that leads elsewhere is fine.
    std::filesystem::create_directories(temp / "elsewhere");
    std::filesystem::create_directory_symlink(temp / "elsewhere", temp / "elink");
    // Reuses d, the data folder refused twice above, so the settings link alone decides the
    // outcome. The file then appears at the link's target.
    auto opened = app::open_app_context(folders_in(temp, "d", "elink"), environment({}));
    ASSERT_TRUE(opened.ok()) << opened.error().describe();
    EXPECT_TRUE(std::filesystem::exists(temp / "elsewhere/settings.sqlite3"));
}

// A start after a killed download or extraction removes their partial files;
// one that a running download still writes (it holds the lock) stays, and so
// does everything else.
TEST(AppContext, StartRemovesPartialFilesOfAKilledRun) {
    test_support::TempFolder temp;
    const std::string tree = temp / "data/Zarn360Data";
    std::filesystem::create_directories(tree + "/Users/s1/media/Scene");
    std::filesystem::create_directories(tree + "/Users/s2/media");
    // The first two names are partial files, one by its ending and one by its prefix; the last two
    // are ordinary story files that must survive.
    for (const std::string& file : {tree + "/story.zip.part", tree + "/Users/s1/media/.viewer-part-4",
                                    tree + "/Users/s1/media/Scene/pano.jpg", tree + "/Users/s1/Story.xml"})
        std::ofstream(file) << "bytes";
    const std::string held = tree + "/Users/s2/media/.viewer-part-0";
    std::ofstream(held) << "still written";
    // A flock belongs to the open file description, not to the process. A clean-up that opens the
    // file again therefore meets this lock as a conflict, even though the test and the clean-up
    // run in one process. Opening for reading is enough to take an exclusive flock. The descriptor
    // stays open until the checks are done, since closing it would drop the lock.
    const int writer = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);

    auto opened = app::open_app_context(folders_in(temp), environment({}));
    ASSERT_TRUE(opened.ok()) << opened.error().describe();
    EXPECT_FALSE(std::filesystem::exists(tree + "/story.zip.part"));
    EXPECT_FALSE(std::filesystem::exists(tree + "/Users/s1/media/.viewer-part-4"));
    EXPECT_TRUE(std::filesystem::exists(held));
    EXPECT_TRUE(std::filesystem::exists(tree + "/Users/s1/media/Scene/pano.jpg"));
    EXPECT_TRUE(std::filesystem::exists(tree + "/Users/s1/Story.xml"));
    ::close(writer);
}

// A whole archive a killed run left goes at the start, unless a download
// holds it; so do the atomic writer's temporaries anywhere in the data
// folder and beside the settings, unless a write holds them.
TEST(AppContext, StartRemovesAnArchiveAndTemporariesNobodyHolds) {
    for (const bool archive_held : {false, true}) {
        SCOPED_TRACE(archive_held ? "a download holds the archive" : "nobody holds the archive");
        test_support::TempFolder temp;
        const std::string tree = temp / "data/Zarn360Data";
        std::filesystem::create_directories(tree + "/Users/s1/media/Scene");
        std::filesystem::create_directories(temp / "config");
        const std::string archive = tree + "/story.zip";
        std::ofstream(archive) << "a whole archive";
        const std::vector<std::string> leftovers = {tree + "/Users/s1/Story.xml.tmp-4242-0-77",
                                                    tree + "/Users/s1/media/Scene/pano.png.tmp-4242-3-1",
                                                    temp / "data/Analytics.tmp-1-2-3",
                                                    temp / "config/credentials.tmp-4242-1-9"};
        for (const std::string& file : leftovers) std::ofstream(file) << "half";
        const std::string written = tree + "/Users/s1/thumb.jpg.tmp-99-0-5";
        std::ofstream(written) << "being written";
        base::Result<platform::FileLock> writer = platform::FileLock::try_lock(written);
        ASSERT_TRUE(writer.ok());
        base::Result<platform::FileLock> download = archive_held ? platform::FileLock::try_lock(archive)
                                                                 : base::Result<platform::FileLock>(platform::FileLock());
        ASSERT_TRUE(download.ok());

        auto opened = app::open_app_context(folders_in(temp), environment({}));
        ASSERT_TRUE(opened.ok()) << opened.error().describe();
        EXPECT_EQ(std::filesystem::exists(archive), archive_held);
        for (const std::string& file : leftovers) EXPECT_FALSE(std::filesystem::exists(file)) << file;
        EXPECT_TRUE(std::filesystem::exists(written));
    }
}

// A story whose download was killed before its last phase shows as not
// downloaded after the start: its media goes with its marker; a finished
// story beside it keeps everything.
TEST(AppContext, StartRemovesTheMediaOfAnUnfinishedDownload) {
    test_support::TempFolder temp;
    const std::string users = temp / "data/Zarn360Data/Users";
    std::filesystem::create_directories(users + "/half/media/Scene");
    std::filesystem::create_directories(users + "/whole/media/Scene");
    std::ofstream(users + "/half/media/Scene/pano.jpg") << "bytes";
    // The marker is the only thing that tells the two stories apart for the clean-up: both have
    // the same media file, and "whole" simply has no marker.
    std::ofstream(users + "/half/download.unfinished") << "unfinished";
    std::ofstream(users + "/half/Story.xml") << "<export/>";
    std::ofstream(users + "/whole/media/Scene/pano.jpg") << "bytes";

    auto opened = app::open_app_context(folders_in(temp), environment({}));
    ASSERT_TRUE(opened.ok()) << opened.error().describe();
    EXPECT_FALSE(std::filesystem::exists(users + "/half/media"));
    EXPECT_FALSE(std::filesystem::exists(users + "/half/download.unfinished"));
    // The story description is kept although its media is gone; only the media folder and the
    // marker are removed.
    EXPECT_TRUE(std::filesystem::exists(users + "/half/Story.xml"));
    EXPECT_TRUE(std::filesystem::exists(users + "/whole/media/Scene/pano.jpg"));
}

// The two variables are treated differently: VIEWER_DATA_DIR is used as the data folder itself,
// while XDG_CONFIG_HOME is a parent to which viewer360 is added.
TEST(AppContext, WithoutOptionsFollowsTheEnvironment) {
    test_support::TempFolder temp;
    auto opened = app::open_app_context(
        app::AppOptions{}, environment({{"VIEWER_DATA_DIR", temp / "p"}, {"XDG_CONFIG_HOME", temp / "xdg"}}));
    ASSERT_TRUE(opened.ok()) << opened.error().describe();
    EXPECT_EQ((*opened)->data_folder.path(), temp / "p");
    EXPECT_EQ((*opened)->settings_folder, temp / "xdg/viewer360");
}

// A damaged settings file does not stop the start: it is kept under a dated
// name for the user, the start says so and goes on with fresh settings.
TEST(AppContext, ADamagedSettingsFileIsKeptAsideAndTheStartGoesOn) {
    test_support::TempFolder temp;
    std::filesystem::create_directories(temp / "config");
    const std::string junk = "this is not a settings database, it is a note of mine\n";
    std::ofstream(temp / "config/settings.sqlite3") << junk;

    const app::AppOptions options = folders_in(temp);
    testing::internal::CaptureStderr();
    auto opened = app::open_app_context(options, environment({}));
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(opened.ok()) << opened.error().describe();
    EXPECT_NE(said.find("were damaged"), std::string::npos) << said;
    EXPECT_FALSE((*opened)->settings->has("ignore_ssl"));
    ASSERT_TRUE((*opened)->settings->set_string("ignore_ssl", "False").ok());

    std::vector<std::filesystem::path> kept;
    for (const auto& entry : std::filesystem::directory_iterator(temp / "config"))
        if (entry.path().filename().string().starts_with("settings.sqlite3.damaged-")) kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_NE(said.find(kept[0].string()), std::string::npos) << said;
    std::ifstream in(kept[0]);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, junk);

    // The next start reads the fresh settings and keeps nothing else aside.
    opened->reset();
    auto again = app::open_app_context(options, environment({}));
    ASSERT_TRUE(again.ok()) << again.error().describe();
    EXPECT_EQ((*again)->settings->get_string("ignore_ssl"), "False");
}

// The source offers functions instead of fixed strings. It is built while the settings are empty,
// and the values stored later must show through the same source, so a copy taken at creation would
// fail here.
TEST(AppContext, PinnedKeysAreTheStoredServerSettingsReadAtEachCheck) {
    auto settings = std::make_shared<platform::MemorySettings>();
    connectivity::CertificatePinSource pins = app::stored_certificate_pins(settings);
    ASSERT_TRUE(pins.public_ssl && pins.public_ssl_storage);
    EXPECT_EQ(pins.settings, settings);
    // A key that was never stored reads as an empty string; the function itself is still present,
    // unlike in the case without settings below.
    EXPECT_EQ(pins.public_ssl(), "");
    EXPECT_EQ(pins.public_ssl_storage(), "");

    ASSERT_TRUE(settings->set_string("public_ssl", "AB01").ok());
    ASSERT_TRUE(settings->set_string("public_ssl_storage", "CD02").ok());
    EXPECT_EQ(pins.public_ssl(), "AB01");
    EXPECT_EQ(pins.public_ssl_storage(), "CD02");

    // Without stored settings there is nothing pinned and nothing to read.
    connectivity::CertificatePinSource none = app::stored_certificate_pins(nullptr);
    EXPECT_FALSE(none.settings);
    EXPECT_FALSE(none.public_ssl);
    EXPECT_FALSE(none.public_ssl_storage);

    // Both results are held at the same time, so unequal pointers prove two separate handlers; if
    // the first were released earlier, its address could be used again.
    auto factory = app::certificate_handler_factory(settings);
    auto first = factory();
    auto second = factory();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);  // one handler per request
}

}  // namespace
