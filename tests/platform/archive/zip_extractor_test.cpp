#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include <zlib.h>

#include "platform/archive/whole_inflater.h"
#include "platform/archive/zip_extractor.h"
#include "platform/archive/zip_directory_scan.h"
#include "platform/archive/zip_fixtures.h"
#include "platform/files/file_system.h"
#include "support/small_filesystem.h"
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

// A name that stands twice is refused before anything is written: the
// threads of a large extraction never race two entries onto one file.
TEST_F(ZipExtractorTest, ANameThatStandsTwiceIsRefusedBeforeWriting) {
    std::vector<FixtureEntry> entries{{"Media/dupe", std::string(400000, 'A'), std::nullopt, false},
                                      {"Media/dupf", std::string(400000, 'B'), std::nullopt, false}};
    for (int i = 0; i < 40; ++i) entries.push_back({"Media/f" + std::to_string(i), std::string(50000, 'x'), std::nullopt, false});
    ASSERT_TRUE(make_zip(archive_, entries));
    ASSERT_TRUE(zip_fixtures::patch_names(archive_, "Media/dupf", 'f', 'e'));
    EXPECT_FALSE(extract().ok());
    EXPECT_EQ(progress_.files_done.load(), 0);
    EXPECT_TRUE(tree(target_).empty());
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

// Story media is compressed already: zeros that deflate a thousand to one
// are a bomb, whether in one entry or spread over many small ones.
TEST_F(ZipExtractorTest, ExpansionFarBeyondTheCompressedSizeIsRefusedBeforeWriting) {
    std::vector<FixtureEntry> spread;
    for (int i = 0; i < 20; ++i) spread.push_back({"Media/z" + std::to_string(i), std::string(size_t{3} << 20, '\0')});
    const struct {
        const char* name;
        std::vector<FixtureEntry> entries;
        bool refused;
    } cases[] = {
        {"one entry of 64 MiB zeros", {{"Scene/video.mp4", std::string(size_t{64} << 20, '\0')}}, true},
        {"twenty entries of 3 MiB zeros", spread, true},
        {"3 MiB of zeros, under the judged size", {{"Media/a.bin", std::string(size_t{3} << 20, '\0')}}, false},
        {"64 MiB stored", {{"Scene/video.mp4", std::string(size_t{64} << 20, '\0'), std::nullopt, false}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(target_);
        ASSERT_TRUE(make_zip(archive_, c.entries));
        base::Status status = extract();
        EXPECT_EQ(status.ok(), !c.refused) << (status.ok() ? "" : status.error().describe());
        if (c.refused) {
            EXPECT_EQ(status.error().kind, base::ErrorKind::TooLarge);
            EXPECT_TRUE(tree(target_).empty());
        }
    }
}

TEST_F(ZipExtractorTest, AStopRequestEndsExtractionBetweenFiles) {
    std::vector<FixtureEntry> entries;
    for (int i = 0; i < 400; ++i) entries.push_back({"Media/f" + std::to_string(i), std::string(20000, 'x'), std::nullopt, false});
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
    // Stored, as a real video would be: zeros deflated would pass for a zip bomb.
    ASSERT_TRUE(make_zip(archive_, {{"Scene/video.mp4", std::string(size_t{96} << 20, '\0'), std::nullopt, false}}));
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

// A large archive is written by several threads: a damaged entry still
// fails it with the first damaged entry's name, as taking the entries one by
// one would, and every file left is whole under its own name.
TEST_F(ZipExtractorTest, ALargeArchiveReportsItsFirstDamagedEntryAndLeavesOnlyWholeFiles) {
    constexpr int kFiles = 64;
    auto content_of = [](int i) {
        const std::string marker = "<<entry-" + std::to_string(i) + ">>";
        return marker + std::string(size_t{64} << 10, static_cast<char>('a' + i % 26));
    };
    std::vector<FixtureEntry> entries;
    for (int i = 0; i < kFiles; ++i) entries.push_back({"Media/f" + std::to_string(i) + ".jpg", content_of(i), std::nullopt, false});
    ASSERT_TRUE(make_zip(archive_, entries));
    base::Status whole = extract();
    ASSERT_TRUE(whole.ok()) << whole.error().describe();
    EXPECT_EQ(progress_.files_done.load(), kFiles);
    for (int i = 0; i < kFiles; ++i)
        EXPECT_EQ(platform::read_text(target_ + "/Media/f" + std::to_string(i) + ".jpg").value_or(""), content_of(i)) << i;

    std::vector<uint8_t> bytes = platform::read_bytes(archive_).value();
    for (int damaged : {45, 20}) {
        const std::string marker = "<<entry-" + std::to_string(damaged) + ">>";
        auto at = std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end());
        ASSERT_NE(at, bytes.end());
        at[2] ^= 0x01;  // the stored data no longer matches its checksum
    }
    ASSERT_TRUE(platform::write_bytes_atomic(archive_, bytes).ok());
    fs::remove_all(target_);
    progress_.files_done = 0;
    base::Status status = extract();
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().kind, base::ErrorKind::Malformed);
    EXPECT_NE(status.error().reason.find("Media/f20.jpg"), std::string::npos) << status.error().reason;
    const std::vector<std::string> left = tree(target_ + "/Media");
    EXPECT_EQ(left.size(), static_cast<size_t>(progress_.files_done.load()));
    for (const std::string& name : left) {
        ASSERT_TRUE(name.starts_with("f") && name.ends_with(".jpg")) << name;
        const int i = std::stoi(name.substr(1));
        EXPECT_NE(i, 20);
        EXPECT_NE(i, 45);
        EXPECT_EQ(platform::read_text(target_ + "/Media/" + name).value_or(""), content_of(i)) << name;
    }
    for (const std::string& file : tree(target_)) EXPECT_EQ(file.find(".viewer-part"), std::string::npos) << file;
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

// ---- Archives written byte by byte: stored entries placed where a test wants them ----

uint32_t crc32_of(std::string_view data) {
    uint32_t crc = 0xffffffffu;
    for (unsigned char byte : data) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void put16(std::string& out, uint32_t value) {
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>((value >> 8) & 0xff);
}
void put32(std::string& out, uint32_t value) {
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;

// What a local header and a directory record declare of an entry.
struct Declared {
    uint16_t method = kStored;
    uint32_t crc = 0;
    uint32_t compressed = 0;  // bytes stored in the archive
    uint32_t size = 0;        // uncompressed
};

std::string local_header(const std::string& name, const Declared& declared) {
    std::string out;
    put32(out, 0x04034b50);
    put16(out, 20);  // version needed
    put16(out, 0);   // flags
    put16(out, declared.method);
    put16(out, 0);
    put16(out, 0x21);  // time, date
    put32(out, declared.crc);
    put32(out, declared.compressed);
    put32(out, declared.size);
    put16(out, static_cast<uint32_t>(name.size()));
    put16(out, 0);
    return out + name;
}

std::string directory_record(const std::string& name, const Declared& declared, uint32_t offset) {
    std::string out;
    put32(out, 0x02014b50);
    put16(out, 0x031e);  // made by Unix
    put16(out, 20);
    put16(out, 0);
    put16(out, declared.method);
    put16(out, 0);
    put16(out, 0x21);
    put32(out, declared.crc);
    put32(out, declared.compressed);
    put32(out, declared.size);
    put16(out, static_cast<uint32_t>(name.size()));
    put16(out, 0);
    put16(out, 0);
    put16(out, 0);
    put16(out, 0);
    put32(out, 0100644u << 16);
    put32(out, offset);
    return out + name;
}

std::string end_record(size_t entries, size_t directory_size, size_t directory_offset) {
    std::string end;
    put32(end, 0x06054b50);
    put16(end, 0);
    put16(end, 0);
    put16(end, static_cast<uint32_t>(entries));
    put16(end, static_cast<uint32_t>(entries));
    put32(end, static_cast<uint32_t>(directory_size));
    put32(end, static_cast<uint32_t>(directory_offset));
    put16(end, 0);
    return end;
}

Declared stored(const std::string& data) {
    const auto size = static_cast<uint32_t>(data.size());
    return {kStored, crc32_of(data), size, size};
}

// A stored entry's local header followed by its data.
std::string local_entry(const std::string& name, const std::string& data) {
    return local_header(name, stored(data)) + data;
}

struct RawEntry {
    std::string name;
    std::string data;     // what its header declares (crc and sizes)
    uint32_t offset = 0;  // where its directory record says the local header is
};

// `body` (the local entries) followed by a directory of `entries` and the end record.
std::string raw_zip(const std::string& body, const std::vector<RawEntry>& entries) {
    std::string directory;
    for (const RawEntry& entry : entries) directory += directory_record(entry.name, stored(entry.data), entry.offset);
    return body + directory + end_record(entries.size(), directory.size(), body.size());
}

// An overlap bomb in small: the data of "b.txt" is the whole local entry of
// "a.txt", so the bytes of "a.txt" are unpacked twice. Repeated, a few
// kilobytes unpack to hundreds of megabytes.
std::string nested_overlap_zip() {
    const std::string inner = local_entry("a.txt", "hello");
    const std::string outer = local_entry("b.txt", inner);
    return raw_zip(outer, {{"b.txt", inner, 0}, {"a.txt", "hello", static_cast<uint32_t>(30 + 5)}});
}

TEST_F(ZipExtractorTest, EntriesThatShareBytesAreRefusedBeforeWriting) {
    // The hand-made form itself is sound: apart, the same entries extract.
    const std::string a = local_entry("a.txt", "hello");
    const std::string b = local_entry("b.txt", "world!");
    ASSERT_TRUE(platform::write_text_atomic(archive_, raw_zip(a + b, {{"a.txt", "hello", 0},
                                                                      {"b.txt", "world!", static_cast<uint32_t>(a.size())}}))
                    .ok());
    base::Status apart = extract();
    ASSERT_TRUE(apart.ok()) << apart.error().describe();
    EXPECT_EQ(platform::read_text(target_ + "/b.txt").value_or(""), "world!");
    ASSERT_TRUE(fs::remove_all(target_) > 0);
    progress_.bytes_done = 0;

    struct Case {
        const char* name;
        std::string archive;
        bool ours;  // false: libzip's own consistency check may refuse it first
    };
    const Case cases[] = {
        {"nested", nested_overlap_zip(), true},
        {"same header twice", raw_zip(a, {{"a.txt", "hello", 0}, {"a.txt", "hello", 0}}), false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(platform::write_text_atomic(archive_, c.archive).ok()) << c.name;
        base::Status status = extract();
        ASSERT_FALSE(status.ok()) << c.name;
        EXPECT_EQ(status.error().kind, base::ErrorKind::Malformed) << c.name;
        if (c.ours) {
            EXPECT_NE(status.error().reason.find("share bytes"), std::string::npos) << c.name << ": " << status.error().reason;
        }
        EXPECT_TRUE(tree(target_).empty()) << c.name;
        EXPECT_EQ(progress_.bytes_done.load(), 0) << c.name;
    }
}

TEST(ZipDirectoryScan, GivesEveryEntrysRangeAndAReasonForEachFault) {
    const std::string a = local_entry("a.txt", "hello");
    const std::string b = local_entry("b.txt", "world!");
    const std::string good = raw_zip(a + b, {{"a.txt", "hello", 0}, {"b.txt", "world!", static_cast<uint32_t>(a.size())}});
    auto bytes = [](const std::string& text) { return reinterpret_cast<const uint8_t*>(text.data()); };
    auto entries = platform::read_zip_directory(bytes(good), good.size());
    ASSERT_TRUE(entries.ok()) << entries.error().describe();
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[1].name, "b.txt");
    EXPECT_EQ((*entries)[1].data_start, a.size());
    EXPECT_EQ((*entries)[1].data_end, a.size() + b.size());
    EXPECT_EQ((*entries)[1].uncompressed_size, 6u);

    std::string bad_signature = good;
    bad_signature[a.size()] = 'X';  // b's local header signature
    struct Case {
        const char* name;
        std::string archive;
        const char* reason;
    };
    const Case cases[] = {
        {"too short", "PK", "too short"},
        {"no end record", std::string(100, 'x'), "no end of directory signature"},
        {"header past the end", raw_zip(a, {{"a.txt", "hello", 1000}}), "runs past the end"},
        {"no local header", bad_signature, "no local header signature"},
        {"data past the directory", raw_zip(a, {{"a.txt", std::string(50, 'h'), 0}}), "overlaps the archive's directory"},
        {"nested", nested_overlap_zip(), "overlap bomb"},
    };
    for (const Case& c : cases) {
        auto scanned = platform::read_zip_directory(bytes(c.archive), c.archive.size());
        ASSERT_FALSE(scanned.ok()) << c.name;
        EXPECT_EQ(scanned.error().kind, base::ErrorKind::Malformed) << c.name;
        EXPECT_NE(scanned.error().reason.find(c.reason), std::string::npos) << c.name << ": " << scanned.error().reason;
    }
}

// ---- Free space: whole blocks and inodes, on a small file system ----

// `files` stored entries of `size` bytes each, in one folder.
std::vector<FixtureEntry> many_files(int files, size_t size) {
    std::vector<FixtureEntry> entries;
    for (int i = 0; i < files; ++i) entries.push_back({"Media/f" + std::to_string(i), std::string(size, 'x'), std::nullopt, false});
    return entries;
}

TEST_F(ZipExtractorTest, FreeSpaceCountsWholeBlocksAndInodes) {
    struct Case {
        const char* name;
        uint64_t bytes;   // size of the small file system
        uint64_t inodes;  // its inode count
        int files;
        size_t size;
        bool fits;
    };
    // Each archive declares fewer bytes than the file system holds.
    const Case cases[] = {
        {"blocks", 1 << 20, 10000, 400, 1000, false},  // 400 KB declared, but 400 blocks of 4 KiB in a 256-block disk
        {"inodes", 4 << 20, 300, 400, 1000, false},    // 400 files for 300 inodes
        {"fits", 4 << 20, 10000, 200, 1000, true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(make_zip(archive_, many_files(c.files, c.size))) << c.name;
        std::string why_not;
        auto small = test_support::SmallFilesystem::mount(c.bytes, c.inodes, why_not);
        base::Status status;
        std::string target;
        if (small) {
            target = *small / "media";
            platform::ZipExtractor real;
            status = real.extract(archive_, target, progress_);
        } else {
            // Without the right to mount: what statvfs says of such a file system.
            target = sandbox_ / "small/media";
            const platform::FreeSpace space{4096, c.bytes / 4096, c.inodes - 1, true};
            platform::ZipExtractor injected([space](const std::string&) { return space; });
            status = injected.extract(archive_, target, progress_);
        }
        progress_.files_done = 0;
        progress_.bytes_done = 0;
        if (c.fits) {
            EXPECT_TRUE(status.ok()) << c.name << ": " << status.error().describe();
            EXPECT_EQ(tree(target + "/Media").size(), static_cast<size_t>(c.files)) << c.name;
            continue;
        }
        ASSERT_FALSE(status.ok()) << c.name;
        EXPECT_EQ(status.error().kind, base::ErrorKind::Io) << c.name;
        EXPECT_NE(status.error().reason.find("not enough free space"), std::string::npos)
            << c.name << ": " << status.error().reason;
        EXPECT_TRUE(tree(target).empty()) << c.name << ": written before the refusal";
    }
}

// ---- A killed extraction ----

// Every file below `folder` that is a partial file: an extraction's or a download's.
std::vector<std::string> partial_files(const std::string& folder) {
    std::vector<std::string> found;
    for (const std::string& path : tree(folder))
        if (path.find(".viewer-part-") != std::string::npos || path.ends_with(".part")) found.push_back(path);
    return found;
}

// Runs an extraction in a child that stops itself part-way through writing
// a file bigger than 8 MiB, then kills it there: mid-file, every time, with
// no timing. The child's files may not grow past 8 MiB, so the first write
// beyond raises SIGXFSZ on the extracting thread itself, and its handler
// stops the child before that write returns.
void kill_mid_extraction(const std::string& archive, const std::string& target) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit file_size{rlim_t{8} << 20, rlim_t{8} << 20};
        struct sigaction on_too_big {};
        on_too_big.sa_handler = [](int) { ::raise(SIGSTOP); };
        if (::sigaction(SIGXFSZ, &on_too_big, nullptr) != 0 || ::setrlimit(RLIMIT_FSIZE, &file_size) != 0) ::_exit(1);
        platform::ZipExtractor extractor;
        platform::ExtractionProgress progress;
        (void)extractor.extract(archive, target, progress);
        ::_exit(0);  // only reached when no file was big enough to stop in
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the extraction ended before it was stopped";
    ::kill(child, SIGKILL);
    ASSERT_EQ(::waitpid(child, &status, 0), child);
}

TEST_F(ZipExtractorTest, AKilledExtractionLeavesNothingPartialOnceCleanedOrRedone) {
    ASSERT_TRUE(make_zip(archive_, {{"small.txt", "fits"},
                                    {"Scene/video.mp4", std::string(size_t{64} << 20, '\0'), std::nullopt, false},
                                    {"Media/after.png", "png"}}));
    kill_mid_extraction(archive_, target_);
    ASSERT_FALSE(partial_files(sandbox_.path()).empty()) << "the kill left no partial file to find";
    // Restart: the sweep finds the leftovers where the extractor puts them.
    auto removed = platform::remove_extraction_leftovers(target_);
    ASSERT_TRUE(removed.ok()) << removed.error().describe();
    EXPECT_GE(*removed, 1);
    EXPECT_TRUE(partial_files(sandbox_.path()).empty());
    EXPECT_EQ(platform::remove_extraction_leftovers(sandbox_ / "absent").value_or(-1), 0);

    // Restart by extracting again: that also leaves nothing partial, and the whole archive.
    kill_mid_extraction(archive_, target_);
    ASSERT_FALSE(partial_files(sandbox_.path()).empty());
    base::Status again = extract();
    ASSERT_TRUE(again.ok()) << again.error().describe();
    EXPECT_TRUE(partial_files(sandbox_.path()).empty());
    EXPECT_EQ(tree(target_), (std::vector<std::string>{"Media/", "Media/after.png", "Scene/", "Scene/video.mp4", "small.txt"}));
}

// ---- Entries whose headers do not tell the truth about their data ----

// Raw deflate data, as a zip entry stores it, made by zlib (not by the
// library the extractor inflates with).
std::string deflated(const std::string& data) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    std::string out(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const bool finished = deflate(&stream, Z_FINISH) == Z_STREAM_END;
    out.resize(finished ? stream.total_out : 0);
    deflateEnd(&stream);
    return out;
}

// Text-like bytes (a 16-letter alphabet) that deflate about two to one,
// far from a bomb's ratio.
std::string text_like(size_t size, uint32_t seed) {
    std::string out(size, ' ');
    uint32_t state = seed * 2654435761u + 1;
    for (char& c : out) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        c = static_cast<char>(0x20 | (state & 0x0f));
    }
    return out;
}

// An archive of one entry: its local header and directory record declare
// the same, and `data` is what is stored.
std::string one_entry_zip(const std::string& name, const Declared& declared, const std::string& data) {
    const std::string local = local_header(name, declared) + data;
    const std::string directory = directory_record(name, declared, 0);
    return local + directory + end_record(1, directory.size(), local.size());
}

// Deflated entries up to the whole-entry size are inflated in one piece,
// larger ones streamed: on both paths, and on both sides of that size, a
// declared size or checksum that does not match the data, or damaged
// deflate data, fails the archive and leaves no file.
TEST_F(ZipExtractorTest, EntriesWhoseHeadersLieOrWhoseDataAreDamagedLeaveNoFile) {
    const size_t whole = platform::kMaxWholeInflateBytes;
    const std::string small = text_like(100000, 1);
    const std::string at_limit = text_like(whole, 2);
    const std::string above_limit = text_like(whole + 1, 3);
    const std::string small_packed = deflated(small);
    const std::string at_limit_packed = deflated(at_limit);
    const std::string above_limit_packed = deflated(above_limit);
    ASSERT_FALSE(small_packed.empty() || at_limit_packed.empty() || above_limit_packed.empty());
    ASSERT_LE(at_limit_packed.size(), whole);  // so the entry at the limit takes the whole-entry path
    auto as_deflated = [](const std::string& content, const std::string& packed) {
        return Declared{kDeflated, crc32_of(content), static_cast<uint32_t>(packed.size()),
                        static_cast<uint32_t>(content.size())};
    };
    // `declared` with its size moved by `size_change` and its checksum xor `crc_flip`.
    auto lying = [](Declared declared, int size_change, uint32_t crc_flip) {
        declared.size = static_cast<uint32_t>(static_cast<int64_t>(declared.size) + size_change);
        declared.crc ^= crc_flip;
        return declared;
    };
    const Declared small_deflated = as_deflated(small, small_packed);
    const Declared at_limit_deflated = as_deflated(at_limit, at_limit_packed);
    const Declared above_limit_deflated = as_deflated(above_limit, above_limit_packed);
    const std::string half = small_packed.substr(0, small_packed.size() / 2);
    const std::string not_deflate(64, '\xff');  // a block of the reserved type 3

    struct Case {
        const char* name;
        std::string stored;  // the bytes in the archive
        Declared declared;
        const char* failure;  // nullptr: extracts to `content`; "": fails, any reason
        std::string content = {};
    };
    const Case cases[] = {
        {"small", small_packed, small_deflated, nullptr, small},
        {"small, declared a byte longer", small_packed, lying(small_deflated, +1, 0), "fewer bytes than declared"},
        {"small, declared a byte shorter", small_packed, lying(small_deflated, -1, 0), "more than its declared size"},
        {"small, wrong checksum", small_packed, lying(small_deflated, 0, 1), "checksum error"},
        {"small, deflate data cut in half", half,
         Declared{kDeflated, small_deflated.crc, static_cast<uint32_t>(half.size()), small_deflated.size}, "damaged"},
        {"small, not deflate data", not_deflate, Declared{kDeflated, 0, 64, 1000}, "damaged"},
        {"empty, an empty deflate stream", std::string("\x03\x00", 2), Declared{kDeflated, 0, 2, 0}, nullptr, ""},
        {"empty, deflated without any data", "", Declared{kDeflated, 0, 0, 0}, nullptr, ""},
        {"at the limit", at_limit_packed, at_limit_deflated, nullptr, at_limit},
        {"at the limit, a byte more inside", above_limit_packed, lying(above_limit_deflated, -1, 0),
         "more than its declared size"},
        {"at the limit, wrong checksum", at_limit_packed, lying(at_limit_deflated, 0, 1), "checksum error"},
        {"above the limit", above_limit_packed, above_limit_deflated, nullptr, above_limit},
        {"above the limit, declared a byte longer", above_limit_packed, lying(above_limit_deflated, +1, 0), ""},
        {"above the limit, wrong checksum", above_limit_packed, lying(above_limit_deflated, 0, 1), "checksum error"},
        {"above the limit, deflate data cut", above_limit_packed.substr(0, above_limit_packed.size() - 100),
         Declared{kDeflated, above_limit_deflated.crc, static_cast<uint32_t>(above_limit_packed.size() - 100),
                  above_limit_deflated.size},
         ""},
    };
    const std::string file = target_ + "/Media/x.bin";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(target_);
        progress_.files_done = 0;
        ASSERT_TRUE(platform::write_text_atomic(archive_, one_entry_zip("Media/x.bin", c.declared, c.stored)).ok());
        base::Status status = extract();
        if (c.failure == nullptr) {
            ASSERT_TRUE(status.ok()) << status.error().describe();
            EXPECT_EQ(progress_.files_done.load(), 1);
            EXPECT_TRUE(platform::read_text(file).value_or("(missing)") == c.content);
            continue;
        }
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error().kind, base::ErrorKind::Malformed) << status.error().describe();
        EXPECT_NE(status.error().reason.find(c.failure), std::string::npos) << status.error().reason;
        EXPECT_EQ(progress_.files_done.load(), 0);
        EXPECT_FALSE(fs::exists(file));
        EXPECT_TRUE(partial_files(sandbox_.path()).empty());
    }
}

}  // namespace
