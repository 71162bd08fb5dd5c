#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/archive/zip_extractor.h"
#include "platform/archive/zip_directory_scan.h"
#include "platform/archive/zip_fixtures.h"
#include "platform/files/file_system.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using test_support::TempFolder;
using zip_fixtures::FixtureEntry;
using zip_fixtures::make_zip;

// All files below `folder`, relative, sorted; links included as themselves.
std::vector<std::string> tree(const std::string& folder) {
    std::vector<std::string> found;
    if (!fs::exists(folder)) return found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        found.push_back(fs::relative(entry.path(), folder).string() + (entry.is_directory() ? "/" : ""));
    std::sort(found.begin(), found.end());
    return found;
}

// target: where archives are extracted; outside: a sibling that must never
// change; archive: the fixture being tested.
class ZipExtractorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::create_directories(outside_).ok());
        ASSERT_TRUE(platform::write_text_atomic(outside_ + "/keep", "k").ok());
    }
    base::Status extract(std::stop_token stop = {}, const platform::ArchiveLimits& limits = {}) {
        return extractor_.extract(archive_, target_, progress_, stop, limits);
    }

    TempFolder sandbox_;
    std::string archive_ = sandbox_ / "story.zip";
    std::string target_ = sandbox_ / "Users/s1/media";
    std::string outside_ = sandbox_ / "outside";
    platform::ZipExtractor extractor_;
    platform::ExtractionProgress progress_;
};

TEST_F(ZipExtractorTest, ExtractsFilesAndFoldersAndCountsOnlyFiles) {
    const std::string big(300000, 'z');
    ASSERT_TRUE(make_zip(archive_, {{"Scene/", ""},
                                    {"Scene/pano.jpg", "jpeg bytes"},
                                    {"Media/icon.png", "png bytes", std::nullopt, false},
                                    {"Media/clip.mp3", big},
                                    {"Media/empty.txt", ""},
                                    {"page.html", "<html/>"},
                                    {"h5p/libs/deep/", ""}}));
    EXPECT_EQ(extractor_.count_files(archive_).value(), 5);
    base::Status status = extractor_.extract(archive_, target_ + "/", progress_);
    ASSERT_TRUE(status.ok()) << status.error().describe();
    EXPECT_EQ(progress_.files_done.load(), 5);
    EXPECT_EQ(progress_.bytes_done.load(), static_cast<int64_t>(10 + 9 + big.size() + 7));
    EXPECT_EQ(tree(target_), (std::vector<std::string>{"Media/", "Media/clip.mp3", "Media/empty.txt",
                                                       "Media/icon.png", "Scene/", "Scene/pano.jpg", "h5p/",
                                                       "h5p/libs/", "h5p/libs/deep/", "page.html"}));
    EXPECT_EQ(platform::read_text(target_ + "/Media/clip.mp3").value(), big);
    EXPECT_EQ(platform::read_text(target_ + "/Scene/pano.jpg").value(), "jpeg bytes");
    // Extracting again over the same folder replaces the files.
    progress_.files_done = 0;
    ASSERT_TRUE(extract().ok());
    EXPECT_EQ(progress_.files_done.load(), 5);
}

TEST(ZipEntryNames, UnsafeNamesAreRefusedAndHarmlessOnesTidied) {
    const std::string refused[] = {"", "/", "/etc/passwd", "../x", "a/../../evil", "a/..", "..", "..\\evil",
                                   "a\\b", "C:evil", "c:/x", std::string("a\0b", 3), "./", ".//.",
                                   std::string(256, 'n'), std::string(4001, 'a')};
    for (const std::string& name : refused) {
        base::Result<std::string> checked = platform::checked_entry_path(name);
        EXPECT_FALSE(checked.ok()) << "accepted \"" << name << "\"";
    }
    const std::pair<std::string, std::string> tidied[] = {
        {"Scene/a.jpg", "Scene/a.jpg"}, {"./Scene//a.jpg", "Scene/a.jpg"}, {"Media/", "Media/"},
        {"a..b/c", "a..b/c"},           {".hidden", ".hidden"},            {"1:2.txt", "1:2.txt"},
    };
    for (const auto& [name, path] : tidied) EXPECT_EQ(platform::checked_entry_path(name).value(), path) << name;
}

// Each hostile archive fails as a whole: nothing is written in the target and
// nothing outside it.
TEST_F(ZipExtractorTest, HostileArchivesWriteNothingAnywhere) {
    const uint32_t link = S_IFLNK | 0777;
    struct Case {
        const char* name;
        std::vector<FixtureEntry> entries;
    };
    const std::string absolute = outside_ + "/abs";
    const std::vector<Case> cases = {
        {"parent step", {{"ok.txt", "x"}, {"../x", "evil"}}},
        {"absolute", {{"ok.txt", "x"}, {absolute, "evil"}}},
        {"absolute into tmp", {{"/tmp/x", "evil"}}},
        {"climbing inside", {{"ok.txt", "x"}, {"a/../../evil", "evil"}}},
        {"backslash", {{"ok.txt", "x"}, {"..\\evil", "evil"}}},
        {"drive letter", {{"C:evil", "evil"}}},
        {"link, then a file through it", {{"Scene", outside_, link}, {"Scene/x", "evil"}}},
        {"link alone", {{"ok.txt", "x"}, {"pointer", "/etc/passwd", link}}},
        {"fifo", {{"ok.txt", "x"}, {"pipe", "", S_IFIFO | 0644}}},
        {"file and folder of one name", {{"a", "file"}, {"a/b", "inside"}}},
        // Written first, it would be removed by the next entry's temporary-file clean-up.
        {"temporary file name", {{"Media/.viewer-part-1", "lost"}, {"Media/b", "b"}}},
        {"temporary folder name", {{".viewer-part-1/", ""}, {"b", "b"}}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(make_zip(archive_, c.entries)) << c.name;
        progress_.files_done = 0;
        base::Status status = extract();
        ASSERT_FALSE(status.ok()) << c.name;
        std::printf("%s -> %s\n", c.name, status.error().describe().c_str());
        EXPECT_TRUE(tree(target_).empty()) << c.name;
        EXPECT_EQ(tree(outside_), std::vector<std::string>{"keep"}) << c.name;
        EXPECT_FALSE(fs::exists(sandbox_ / "Users/s1/x")) << c.name;
        EXPECT_FALSE(fs::exists(sandbox_ / "Users/evil")) << c.name;
        EXPECT_FALSE(fs::exists("/tmp/x") && platform::read_text("/tmp/x").value_or("") == "evil") << c.name;
        EXPECT_EQ(progress_.files_done.load(), 0) << c.name;
    }
}

TEST_F(ZipExtractorTest, NamesWithANulByteAreRefused) {
    ASSERT_TRUE(make_zip(archive_, {{"ok.txt", "x"}, {"aQQQ../../evil", "evil"}}));
    ASSERT_TRUE(zip_fixtures::patch_names(archive_, "aQQQ../../evil", 'Q', '\0'));
    auto names = platform::read_raw_zip_names(archive_);
    ASSERT_TRUE(names.ok()) << names.error().describe();
    EXPECT_EQ((*names)[1], std::string("a\0\0\0../../evil", 14));
    base::Status status = extract();
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.error().reason.find("NUL"), std::string::npos) << status.error().reason;
    EXPECT_TRUE(tree(target_).empty());
}

TEST_F(ZipExtractorTest, LinksAlreadyInTheTargetAreNotFollowed) {
    ASSERT_TRUE(platform::create_directories(target_).ok());
    fs::create_symlink(outside_, target_ + "/Scene");
    ASSERT_TRUE(make_zip(archive_, {{"Scene/pano.jpg", "evil"}}));
    base::Status status = extract();
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(tree(outside_), std::vector<std::string>{"keep"});
    // A link standing where a file goes is replaced, not written through.
    fs::remove(target_ + "/Scene");
    fs::create_symlink(outside_ + "/keep", target_ + "/page.html");
    ASSERT_TRUE(make_zip(archive_, {{"page.html", "new"}}));
    ASSERT_TRUE(extract().ok());
    EXPECT_EQ(platform::read_text(outside_ + "/keep").value(), "k");
    EXPECT_FALSE(fs::is_symlink(target_ + "/page.html"));
    EXPECT_EQ(platform::read_text(target_ + "/page.html").value(), "new");
}

TEST_F(ZipExtractorTest, DamagedArchivesFail) {
    const std::string content(200000, 'c');
    ASSERT_TRUE(make_zip(archive_, {{"Scene/a.jpg", content, std::nullopt, false}, {"b.txt", "b"}}));
    const std::vector<uint8_t> good = platform::read_bytes(archive_).value();

    std::vector<uint8_t> bad_crc = good;
    bad_crc[1000] ^= 0x01;  // inside the stored data of the first entry
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const std::string html = "<html><body>502 Bad Gateway</body></html>";
    const std::vector<Case> cases = {
        {"truncated", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
        {"directory cut off", std::vector<uint8_t>(good.begin(), good.end() - 30)},
        {"not a zip", std::vector<uint8_t>(html.begin(), html.end())},
        {"empty file", {}},
        {"checksum error", bad_crc},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(platform::write_bytes_atomic(archive_, c.bytes).ok());
        base::Status status = extract();
        ASSERT_FALSE(status.ok()) << c.name;
        std::printf("%s -> %s\n", c.name, status.error().describe().c_str());
        EXPECT_EQ(status.error().kind, base::ErrorKind::Malformed) << c.name << ": " << status.error().describe();
        // Nothing half-written stays under an entry's name.
        EXPECT_FALSE(fs::exists(target_ + "/Scene/a.jpg") &&
                     platform::read_text(target_ + "/Scene/a.jpg").value_or("") != content)
            << c.name;
        for (const std::string& file : tree(target_)) EXPECT_EQ(file.find(".viewer-part"), std::string::npos) << c.name;
    }
    base::Result<int32_t> missing = extractor_.count_files(sandbox_ / "none.zip");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind, base::ErrorKind::NotFound);
}

TEST_F(ZipExtractorTest, AnEmptyArchiveHasNoFiles) {
    ASSERT_TRUE(make_zip(archive_, {{"only/", ""}}));
    EXPECT_EQ(extractor_.count_files(archive_).value(), 0);
    ASSERT_TRUE(extract().ok());
    EXPECT_EQ(progress_.files_done.load(), 0);
}

TEST_F(ZipExtractorTest, SizeAndEntryLimitsAreCheckedBeforeWriting) {
    ASSERT_TRUE(make_zip(archive_, {{"a.txt", std::string(1000, 'a')}, {"b.txt", std::string(1000, 'b')}}));
    platform::ArchiveLimits limits;
    limits.max_total_bytes = 1999;
    base::Status status = extract({}, limits);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().kind, base::ErrorKind::TooLarge);
    EXPECT_TRUE(tree(target_).empty());
    limits.max_total_bytes = 2000;
    limits.max_entries = 1;
    EXPECT_EQ(extract({}, limits).error().kind, base::ErrorKind::TooLarge);
    limits.max_entries = 2;
    EXPECT_TRUE(extract({}, limits).ok());
}

TEST_F(ZipExtractorTest, AStopRequestEndsExtractionBetweenFiles) {
    std::vector<FixtureEntry> entries;
    for (int i = 0; i < 400; ++i) entries.push_back({"Media/f" + std::to_string(i), std::string(20000, 'x')});
    ASSERT_TRUE(make_zip(archive_, entries));
    std::stop_source before;
    before.request_stop();
    EXPECT_EQ(extract(before.get_token()).error().kind, base::ErrorKind::Cancelled);
    EXPECT_EQ(progress_.files_done.load(), 0);

    std::stop_source source;
    std::atomic<bool> returned{false};  // so a failing extraction cannot leave the stopper spinning
    std::jthread stopper([&] {
        while (progress_.files_done.load() < 3 && !returned.load()) std::this_thread::yield();
        source.request_stop();
    });
    base::Status status = extract(source.get_token());
    returned = true;
    stopper.join();
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().kind, base::ErrorKind::Cancelled);
    const int32_t done = progress_.files_done.load();
    EXPECT_GE(done, 3);
    EXPECT_LT(done, 400);
    // Only the files counted as done are there; no temporary file is left.
    EXPECT_EQ(tree(target_ + "/Media").size(), static_cast<size_t>(done));
}

TEST_F(ZipExtractorTest, AStopRequestEndsALargeFileBetweenChunks) {
    ASSERT_TRUE(make_zip(archive_, {{"Scene/video.mp4", std::string(size_t{96} << 20, '\0')}}));
    std::stop_source source;
    std::atomic<bool> returned{false};
    std::jthread stopper([&] {
        while (progress_.bytes_done.load() == 0 && !returned.load()) std::this_thread::yield();
        source.request_stop();
    });
    base::Status status = extract(source.get_token());
    returned = true;
    stopper.join();
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().kind, base::ErrorKind::Cancelled);
    EXPECT_LT(progress_.bytes_done.load(), int64_t{96} << 20);
    EXPECT_EQ(tree(target_), std::vector<std::string>{"Scene/"});
}

// A full disk, played by the file-size limit in a child process (SIGXFSZ is
// ignored so the write fails with EFBIG instead of killing the child).
TEST_F(ZipExtractorTest, AFullDiskIsAFailureAndLeavesNoPartialFile) {
    ASSERT_TRUE(make_zip(archive_, {{"small.txt", "fits"}, {"Scene/big.jpg", std::string(1 << 20, 'b')}}));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{65536, 65536};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        platform::ZipExtractor extractor;
        platform::ExtractionProgress progress;
        base::Status status = extractor.extract(archive_, target_, progress);
        if (status.ok()) ::_exit(1);
        if (status.error().kind != base::ErrorKind::Io) ::_exit(2);
        if (status.error().reason.find("disk is full") == std::string::npos) ::_exit(3);
        ::_exit(progress.files_done.load() == 1 ? 0 : 4);
    }
    int wait_status = 0;
    ASSERT_EQ(::waitpid(child, &wait_status, 0), child);
    ASSERT_TRUE(WIFEXITED(wait_status));
    EXPECT_EQ(WEXITSTATUS(wait_status), 0);
    EXPECT_EQ(tree(target_), (std::vector<std::string>{"Scene/", "small.txt"}));
}

}  // namespace
