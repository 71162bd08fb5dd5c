#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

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
