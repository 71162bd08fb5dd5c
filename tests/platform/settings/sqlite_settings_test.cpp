#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/file_system.h"
#include "platform/settings/sqlite_settings.h"
#include "support/small_filesystem.h"
#include "support/temp_folder.h"

namespace {

using test_support::TempFolder;

TEST(SqliteSettings, ValuesSurviveReopeningAndParentFoldersAreMade) {
    TempFolder folder;
    const std::string path = folder / "config/viewer360/settings.sqlite3";
    {
        auto settings = platform::SqliteSettings::open(path);
        ASSERT_TRUE(settings.ok()) << settings.error().describe();
        ASSERT_TRUE((*settings)->set_int("Remember_Me", 1).ok());
        ASSERT_TRUE((*settings)->set_float("threshold", 2.75f).ok());
        ASSERT_TRUE((*settings)->set_string("last_online_login", "5/3/2024 10:12:00 AM").ok());
        ASSERT_TRUE((*settings)->set_string("gone", "x").ok());
        ASSERT_TRUE((*settings)->delete_key("gone").ok());
    }
    auto reopened = platform::SqliteSettings::open(path);
    ASSERT_TRUE(reopened.ok());
    EXPECT_EQ((*reopened)->get_int("Remember_Me"), 1);
    EXPECT_EQ((*reopened)->get_float("threshold"), 2.75f);
    EXPECT_EQ((*reopened)->get_string("last_online_login"), "5/3/2024 10:12:00 AM");
    EXPECT_FALSE((*reopened)->has("gone"));
    ASSERT_TRUE((*reopened)->delete_all().ok());
    reopened->reset();
    EXPECT_FALSE(platform::SqliteSettings::open(path).value()->has("Remember_Me"));
}

// A child writes a counter and reports each acknowledged value through a pipe;
// it is killed with SIGKILL in the middle of its writes. Every value it
// reported must be on disk.
TEST(SqliteSettings, AcknowledgedWritesSurviveAKilledProcess) {
    TempFolder folder;
    const std::string path = folder / "settings.sqlite3";
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipe_ends[0]);
        auto settings = platform::SqliteSettings::open(path);
        if (!settings.ok()) ::_exit(3);
        for (int32_t i = 1; i < 1000000; ++i) {
            if (!(*settings)->set_int("counter", i).ok()) ::_exit(4);
            if (!(*settings)->set_string("text " + std::to_string(i % 50), std::to_string(i)).ok()) ::_exit(4);
            if (::write(pipe_ends[1], &i, sizeof i) != sizeof i) ::_exit(5);
        }
        ::_exit(0);
    }
    ::close(pipe_ends[1]);
    int32_t last = 0;
    for (int reports = 0; reports < 40; ++reports)
        ASSERT_EQ(::read(pipe_ends[0], &last, sizeof last), static_cast<ssize_t>(sizeof last));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended before it was killed";
    // Drain what it acknowledged before the signal landed.
    int32_t value = 0;
    while (::read(pipe_ends[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value)) last = value;
    ::close(pipe_ends[0]);

    auto reopened = platform::SqliteSettings::open(path);
    ASSERT_TRUE(reopened.ok()) << reopened.error().describe();
    const int32_t stored = (*reopened)->get_int("counter", -1);
    EXPECT_GE(stored, last);
    EXPECT_LE(stored, last + 1);  // at most the one write it had not reported yet
    EXPECT_EQ((*reopened)->get_string("text " + std::to_string(last % 50)), std::to_string(last));
}

TEST(SqliteSettings, AFileThatIsNotADatabaseIsRefusedAndKept) {
    TempFolder folder;
    const std::string path = folder / "settings.sqlite3";
    const std::string junk(4096, 'J');
    ASSERT_TRUE(platform::write_text_atomic(path, junk).ok());
    auto opened = platform::SqliteSettings::open(path);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().kind, base::ErrorKind::Malformed);
    EXPECT_EQ(platform::read_text(path).value(), junk);
}

// Another program's SQLite database where the settings file should be: it is
// refused, and refused before anything in it changed (no journal switch, no
// table of ours added, no journal files left beside it).
TEST(SqliteSettings, AForeignDatabaseIsRefusedAndLeftByteForByte) {
    TempFolder folder;
    const std::string path = folder / "settings.sqlite3";
    {
        sqlite3* database = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &database), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(database, "CREATE TABLE notes(id INTEGER PRIMARY KEY, text TEXT);"
                                         "INSERT INTO notes(text) VALUES('mine')", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(database);
    }
    const std::vector<uint8_t> before = platform::read_bytes(path).value();
    auto opened = platform::SqliteSettings::open(path);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().kind, base::ErrorKind::Malformed) << opened.error().describe();
    EXPECT_EQ(platform::read_bytes(path).value(), before);
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(path + "-shm"));

    // A table named like ours but shaped otherwise is not ours either.
    const std::string other = folder / "other.sqlite3";
    {
        sqlite3* database = nullptr;
        ASSERT_EQ(sqlite3_open(other.c_str(), &database), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(database, "CREATE TABLE settings(name TEXT, data BLOB)", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(database);
    }
    const std::vector<uint8_t> other_before = platform::read_bytes(other).value();
    auto other_opened = platform::SqliteSettings::open(other);
    ASSERT_FALSE(other_opened.ok());
    EXPECT_EQ(other_opened.error().kind, base::ErrorKind::Malformed);
    EXPECT_EQ(platform::read_bytes(other).value(), other_before);
}

// A damaged file (not SQLite, or a database whose pages are corrupt) is kept
// byte for byte under a dated name, and fresh settings
// open in its place; a name already taken gets a number. Another program's
// sound database is still refused and left where it is.
TEST(SqliteSettings, ADamagedFileIsKeptAsideAndFreshSettingsOpen) {
    const std::string junk(4096, 'J');
    // A settings database whose table page is overwritten: SQLite reads the
    // schema, then finds the table's page malformed.
    const auto corrupt_table = [](const std::string& path) {
        {
            auto settings = platform::SqliteSettings::open(path);
            ASSERT_TRUE(settings.ok());
            for (int i = 0; i < 50; ++i) ASSERT_TRUE((*settings)->set_string("key " + std::to_string(i), "value").ok());
        }
        std::vector<uint8_t> bytes = platform::read_bytes(path).value();
        ASSERT_GE(bytes.size(), 8192u);
        for (size_t i = 4096; i < 8192; ++i) bytes[i] = static_cast<uint8_t>(i * 7);
        ASSERT_TRUE(platform::write_bytes_atomic(path, bytes).ok());
    };
    struct Case {
        const char* name;
        bool corrupt_pages;   // else junk text
        bool name_taken;      // the dated name exists already
    };
    for (const Case& c : {Case{"not a database", false, false}, Case{"corrupt pages", true, false},
                          Case{"dated name taken", false, true}}) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = folder / "settings.sqlite3";
        if (c.corrupt_pages) corrupt_table(path);
        else ASSERT_TRUE(platform::write_text_atomic(path, junk).ok());
        if (c.name_taken) {
            ASSERT_TRUE(platform::write_text_atomic(path + ".damaged-20270103-101500", "older").ok());
        }
        const std::vector<uint8_t> before = platform::read_bytes(path).value();
        ASSERT_FALSE(platform::SqliteSettings::open(path).ok());

        auto opened = platform::SqliteSettings::open_setting_aside_damaged(path, "20270103-101500");
        ASSERT_TRUE(opened.ok()) << opened.error().describe();
        const std::string aside = path + ".damaged-20270103-101500" + (c.name_taken ? "-2" : "");
        EXPECT_EQ(opened->set_aside, aside);
        EXPECT_EQ(platform::read_bytes(aside).value_or(std::vector<uint8_t>{}), before);
        if (c.name_taken) {
            EXPECT_EQ(platform::read_text(path + ".damaged-20270103-101500").value_or(""), "older");
        }
        ASSERT_TRUE(opened->settings);
        EXPECT_FALSE(opened->settings->has("key 1"));
        ASSERT_TRUE(opened->settings->set_string("fresh", "yes").ok());
        opened->settings.reset();
        auto again = platform::SqliteSettings::open(path);
        ASSERT_TRUE(again.ok()) << again.error().describe();
        EXPECT_EQ((*again)->get_string("fresh"), "yes");
    }

    TempFolder folder;
    const std::string foreign = folder / "settings.sqlite3";
    {
        sqlite3* database = nullptr;
        ASSERT_EQ(sqlite3_open(foreign.c_str(), &database), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(database, "CREATE TABLE notes(id INTEGER PRIMARY KEY)", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(database);
    }
    const std::vector<uint8_t> mine = platform::read_bytes(foreign).value();
    auto refused = platform::SqliteSettings::open_setting_aside_damaged(foreign, "20270103-101500");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, base::ErrorKind::Malformed);
    EXPECT_EQ(platform::read_bytes(foreign).value(), mine);
    EXPECT_FALSE(platform::path_exists(foreign + ".damaged-20270103-101500"));
}

// A settings file the viewer may only read stops the start with a clear
// reason, instead of opening read-only and failing the first write. Root may
// write any file, so as root the open runs in a child that became nobody.
TEST(SqliteSettings, AFileThatCanOnlyBeReadIsRefusedAtTheStart) {
    TempFolder folder;
    const std::string path = folder / "settings.sqlite3";
    {
        auto settings = platform::SqliteSettings::open(path);
        ASSERT_TRUE(settings.ok()) << settings.error().describe();
        ASSERT_TRUE((*settings)->set_string("user", "ana").ok());
    }
    ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    for (const char* side : {"-wal", "-shm"}) ::chmod((path + side).c_str(), 0666);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(10);
        auto opened = platform::SqliteSettings::open(path);
        if (opened.ok()) ::_exit(1);
        if (opened.error().kind != base::ErrorKind::Io) ::_exit(2);
        if (opened.error().reason.find("can only be read") == std::string::npos) ::_exit(3);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 10) << "cannot become another user";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: opened read-only, 2: other kind, 3: other reason";
}

// A full disk while writing says so, instead of a bare "disk I/O error".
TEST(SqliteSettings, AFullDiskIsReportedAsSuch) {
    std::string why_not;
    auto small = test_support::SmallFilesystem::mount(512 * 1024, 64, why_not);
    if (!small) GTEST_SKIP() << why_not;
    auto settings = platform::SqliteSettings::open(*small / "settings.sqlite3");
    ASSERT_TRUE(settings.ok()) << settings.error().describe();
    ASSERT_TRUE((*settings)->set_string("before", "kept").ok());
    {
        // Take every free block.
        const int filler = ::open((*small / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(filler, 0);
        const std::string block(4096, 'f');
        while (::write(filler, block.data(), block.size()) > 0) {}
        ::close(filler);
    }
    const std::string big(256 * 1024, 'x');
    base::Status written = (*settings)->set_string("big", big);
    ASSERT_FALSE(written.ok());
    EXPECT_NE(written.error().reason.find("disk full"), std::string::npos) << written.error().describe();
    EXPECT_EQ((*settings)->get_string("before"), "kept");
    EXPECT_FALSE((*settings)->has("big"));
}

}  // namespace
