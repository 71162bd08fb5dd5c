// The event files on disk: recording, the leftover listing, unreadable files,
// failed and interrupted writes, and names that would leave the folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/shell/AnalyticsStore.h"
#include "platform/files/file_system.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

Analytics_Data event(std::string id) {
    Analytics_Data e;
    e.occurred = "2024-01-02 03:04:05";
    e.action = "OPEN_HOTSPOT";
    e.additional_data = {{"ID", std::move(id)}};
    return e;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole file behind the store's back, without going through record().
void put(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

class AnalyticsStoreTest : public ::testing::Test {
protected:
    // store_ opens the folder that temp_ made, which works because temp_ is declared before it and
    // so is constructed first.
    AnalyticsStoreTest() : store_(platform::DataFolder::open(temp_.path()).value()) {}
    std::string analytics_dir() const { return temp_.path() + "/Analytics"; }

    test_support::TempFolder temp_;
    analytics::AnalyticsStore store_;
    // The caller's copy of the events, handed to record() each time. After a successful call it
    // holds what the named file holds, not a sum over all files.
    Data data_;
};

TEST_F(AnalyticsStoreTest, RecordsEventsIntoOneFileInOrder) {
    ASSERT_TRUE(store_.record("APPx&story", event("1"), data_).ok());
    ASSERT_TRUE(store_.record("APPx&story", event("2"), data_).ok());
    // Compared byte for byte, so field order and spacing count too. The "VIRTUAL" type is the
    // default of Analytics_Data, since event() does not set it.
    EXPECT_EQ(slurp(analytics_dir() + "/APPx&story.json"),
              R"({"data":[{"occurred":"2024-01-02 03:04:05","type":"VIRTUAL","action":"OPEN_HOTSPOT",)"
              R"("additional_data":{"ID":"1"}},{"occurred":"2024-01-02 03:04:05","type":"VIRTUAL",)"
              R"("action":"OPEN_HOTSPOT","additional_data":{"ID":"2"}}]})");
    EXPECT_EQ(data_.data.size(), 2u);
    // Another story's file starts empty and carries nothing of the first.
    ASSERT_TRUE(store_.record("APPx&other", event("3"), data_).ok());
    EXPECT_EQ(data_.data.size(), 1u);
    ASSERT_TRUE(store_.record("APPx&story", event("4"), data_).ok());
    // data_ held just event 3 before this call, so a count of 3 means that events 1 and 2 were
    // read back from the story's file and event 4 was added.
    EXPECT_EQ(data_.data.size(), 3u);
    EXPECT_EQ(analytics::parse_data(slurp(analytics_dir() + "/APPx&other.json"))->data.size(), 1u);
}

TEST_F(AnalyticsStoreTest, ReadsAFileChangedBehindItsBack) {
    ASSERT_TRUE(store_.record("S&a", event("1"), data_).ok());
    Data other;
    other.data = {event("x"), event("y")};
    // data_ still holds event 1 while the file now holds x and y. The next record() must build on
    // the file and give x, y, 2; building on data_ would give 1, 2 and lose the outside change.
    put(analytics_dir() + "/S&a.json", analytics::data_json(other));
    ASSERT_TRUE(store_.record("S&a", event("2"), data_).ok());
    base::Result<Data> back = analytics::parse_data(slurp(analytics_dir() + "/S&a.json"));
    ASSERT_TRUE(back.ok());
    ASSERT_EQ(back->data.size(), 3u);
    EXPECT_EQ(back->data[0].additional_data[0].second, "x");
    EXPECT_EQ(back->data[2].additional_data[0].second, "2");
}

TEST_F(AnalyticsStoreTest, RecreatesAMissingFolder) {
    ASSERT_TRUE(store_.record("S&a", event("1"), data_).ok());
    fs::remove_all(analytics_dir());
    ASSERT_TRUE(store_.record("S&a", event("2"), data_).ok());
    // One event, not two: event 1 is still in data_ from the first call, but its file is gone and
    // it is not written back.
    EXPECT_EQ(analytics::parse_data(slurp(analytics_dir() + "/S&a.json"))->data.size(), 1u);
}

TEST_F(AnalyticsStoreTest, KeepsAnUnreadableFileAsideAndStartsAFreshOne) {
    fs::create_directories(analytics_dir());
    const std::string broken = "{\"data\":[{\"occurred\":\"2023\",\"type\":\"VIRTUAL\"";  // cut short
    put(analytics_dir() + "/S&a.json", broken);
    ASSERT_TRUE(store_.record("S&a", event("1"), data_).ok());
    EXPECT_EQ(analytics::parse_data(slurp(analytics_dir() + "/S&a.json"))->data.size(), 1u);
    std::vector<std::string> aside;
    // The name given to the set-aside file is not assumed here; its content is collected and must
    // match the broken text exactly.
    for (const auto& entry : fs::directory_iterator(temp_.path() + "/AnalyticsUnreadable"))
        aside.push_back(slurp(entry.path().string()));
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(aside[0], broken);
    // The file set aside is no leftover.
    EXPECT_EQ(store_.list_leftovers().value(), std::vector<std::string>{"S&a"});
}

TEST_F(AnalyticsStoreTest, ListsLeftoversSortedAndDropsInterruptedWrites) {
    // A folder whose name ends in .json must not be listed, as it is no event file.
    fs::create_directories(analytics_dir() + "/folder.json");
    put(analytics_dir() + "/S2&b.json", "{}");
    put(analytics_dir() + "/S1&a.json", "{}");
    put(analytics_dir() + "/&c.json", "{}");
    // Named like a half-written temporary file beside S1&a.json. Listing removes it and leaves the
    // finished file alone.
    put(analytics_dir() + "/S1&a.json.tmp-99-0-1234", "{\"da");
    // Names come back without ".json" and in byte order, so "&c", with nothing before the
    // ampersand, sorts ahead of the names starting with S.
    EXPECT_EQ(store_.list_leftovers().value(), (std::vector<std::string>{"&c", "S1&a", "S2&b"}));
    EXPECT_FALSE(fs::exists(analytics_dir() + "/S1&a.json.tmp-99-0-1234"));
    EXPECT_TRUE(fs::exists(analytics_dir() + "/S1&a.json"));
}

TEST_F(AnalyticsStoreTest, CreatesTheFolderWhenListingFindsNone) {
    // A missing folder counts as an empty list rather than an error.
    EXPECT_TRUE(store_.list_leftovers().value().empty());
    EXPECT_TRUE(fs::is_directory(analytics_dir()));
}

TEST_F(AnalyticsStoreTest, RefusesNamesThatLeaveTheFolder) {
    using namespace std::string_literals;
    // The s suffix keeps the zero byte inside the last name; as a plain C string it would end
    // after "x" and become a harmless name.
    for (const std::string& story : {"../../escape"s, "a/b"s, "a\\b"s, "x\0y"s}) {
        const std::string name = "S&" + story;
        EXPECT_FALSE(store_.record(name, event("1"), data_).ok()) << name;
    }
    EXPECT_FALSE(fs::exists(temp_.path() + "/escape.json"));
    EXPECT_FALSE(fs::exists(fs::path(temp_.path()).parent_path() / "escape.json"));
}

// An "Analytics" planted as a link out of p: recording and listing are
// refused and nothing is written, listed or removed at its target.
TEST_F(AnalyticsStoreTest, ALinkedFolderOutsidePIsNeitherWrittenNorListed) {
    test_support::TempFolder outside;
    // A .json file at the target would show up in the listing if the link were followed.
    put(outside.path() + "/someone.json", "{}");
    std::filesystem::create_directory_symlink(outside.path(), analytics_dir());
    base::Status recorded = store_.record("s1&story", event("1"), data_);
    ASSERT_FALSE(recorded.ok());
    // The kind is checked so that an unrelated I/O failure does not pass for the refusal.
    EXPECT_EQ(recorded.error().kind, base::ErrorKind::InvalidArgument) << recorded.error().describe();
    EXPECT_FALSE(store_.list_leftovers().ok());
    std::vector<std::string> there;
    for (const auto& entry : std::filesystem::directory_iterator(outside.path())) there.push_back(entry.path().filename());
    // An exact match covers both sides: no event or temporary file was added, and the existing
    // file was not removed.
    EXPECT_EQ(there, std::vector<std::string>{"someone.json"});

    // A link planted as the event file itself is not written through either.
    std::filesystem::remove(analytics_dir());
    // remove() deleted the link and not its target, so a real folder can take its place and the
    // link is now one level lower, at the file.
    std::filesystem::create_directories(analytics_dir());
    std::filesystem::create_symlink(outside.path() + "/someone.json", analytics_dir() + "/s2&story.json");
    EXPECT_FALSE(store_.record("s2&story", event("2"), data_).ok());
    EXPECT_EQ(slurp(outside.path() + "/someone.json"), "{}");
}

TEST_F(AnalyticsStoreTest, AFailedWriteLeavesTheOldFileWhole) {
    ASSERT_TRUE(store_.record("S&a", event("1"), data_).ok());
    const std::string before = slurp(analytics_dir() + "/S&a.json");
    // A child whose file-size limit is below the next text: its write fails.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The limit must hold in the child alone, as the parent still has to write. SIGXFSZ is ignored
    // because by default it ends the process, whereas now the write returns an error that record()
    // can report. Leaving by _exit keeps the child from running the fixture's clean-up on the
    // shared folder.
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // The old text plus 10 bytes is too little for the new one: the added event's id alone has
        // 20 characters.
        rlimit limit{static_cast<rlim_t>(before.size() + 10), static_cast<rlim_t>(before.size() + 10)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        Data data;
        const bool ok = store_.record("S&a", event("22222222222222222222"), data).ok();
        ::_exit(ok ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Death by a signal would not show that record() reported the failure, so a normal exit is
    // required first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write should have failed";
    EXPECT_EQ(slurp(analytics_dir() + "/S&a.json"), before);
    EXPECT_EQ(store_.list_leftovers().value(), std::vector<std::string>{"S&a"});
}

TEST_F(AnalyticsStoreTest, AKilledRecorderLeavesEveryEventRecordedBeforeTheKill) {
    // The child sends its count through the pipe after each finished record(), which tells the
    // parent how many events must have survived the kill.
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipe_ends[0]);
        Data data;
        // Far more rounds than the 40 the parent waits for, so that the kill lands in the middle
        // of the work.
        for (int i = 0; i < 100000; ++i) {
            if (!store_.record("S&a", event(std::to_string(i)), data).ok()) ::_exit(2);
            const int done = i + 1;
            if (::write(pipe_ends[1], &done, sizeof done) != sizeof done) ::_exit(3);
        }
        ::_exit(0);
    }
    ::close(pipe_ends[1]);
    // The parent has closed its own write end, so its reads end once the child is dead. It waits
    // for 40 events, kills, then drains the pipe so that recorded becomes the last count sent.
    int recorded = 0, value = 0;
    while (recorded < 40 && ::read(pipe_ends[0], &value, sizeof value) == sizeof value) recorded = value;
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    while (::read(pipe_ends[0], &value, sizeof value) == sizeof value) recorded = value;
    ::close(pipe_ends[0]);
    ASSERT_GE(recorded, 40);

    base::Result<Data> back = analytics::parse_data(slurp(analytics_dir() + "/S&a.json"));
    ASSERT_TRUE(back.ok()) << back.error().describe();
    // The file may hold more than was reported: a kill between a finished record() and its write
    // to the pipe leaves, say, 57 events with 56 as the last count.
    ASSERT_GE(back->data.size(), static_cast<size_t>(recorded));
    // Ids were given out from 0 upwards, so each must equal its position; a gap, a repeat or a
    // swap fails here.
    for (size_t i = 0; i < back->data.size(); ++i)
        ASSERT_EQ(back->data[i].additional_data[0].second, std::to_string(i));
    // Whatever the kill interrupted is not listed as a leftover.
    EXPECT_EQ(store_.list_leftovers().value(), std::vector<std::string>{"S&a"});
}

}  // namespace
