#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/files/file_system.h"
#include "platform/settings/sqlite_settings.h"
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

}  // namespace
