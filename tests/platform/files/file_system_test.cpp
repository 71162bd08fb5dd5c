/*
 * Exercises the platform file layer against real files, folders, links, pipes and locks. Each test
 * works in a TempFolder of its own, so the tests share no state and can run in any order. A result
 * is checked with ASSERT before its value or error is used, because a failed ASSERT leaves the
 * test at once. Two threads run through the later tests: the name pattern of the temporaries that
 * atomic writes use, and the file lock that tells a running write from an abandoned one.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/file_system.h"
#include "support/temp_folder.h"

namespace {

using test_support::TempFolder;

// Walks one level only: a subfolder counts as one entry and its contents do not count. Hidden
// names are included, so a stray temporary beside the expected files raises the number.
size_t count_entries(const std::string& folder) {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
    return count;
}

TEST(FileSystem, AtomicWriteReplacesTheFileAndLeavesNoTemporary) {
    TempFolder folder;
    const std::string path = folder / "Story.xml";
    ASSERT_TRUE(platform::write_text_atomic(path, "<old/>").ok());
    ASSERT_TRUE(platform::write_text_atomic(path, "<export>new</export>").ok());
    EXPECT_EQ(platform::read_text(path).value(), "<export>new</export>");
    EXPECT_EQ(count_entries(folder.path()), 1u);

    // The zero bytes at both ends show that the length decides what is stored, not a terminator.
    const std::vector<uint8_t> bytes = {0, 1, 2, 255, 0};
    ASSERT_TRUE(platform::write_bytes_atomic(folder / "thumb.jpg", bytes).ok());
    EXPECT_EQ(platform::read_bytes(folder / "thumb.jpg").value(), bytes);
    ASSERT_TRUE(platform::write_text_atomic(folder / "empty", "").ok());
    EXPECT_EQ(platform::read_text(folder / "empty").value(), "");

    // Left to the kernel's write-back: the same replacement, no temporary left.
    ASSERT_TRUE(platform::write_text_atomic(path, "<export>unflushed</export>", platform::Durability::Unflushed).ok());
    EXPECT_EQ(platform::read_text(path).value(), "<export>unflushed</export>");
    // Story.xml, thumb.jpg and empty make three; a temporary left by any of the five writes would
    // make it more.
    EXPECT_EQ(count_entries(folder.path()), 3u);
}

TEST(FileSystem, WriteRefusesMissingFolderAndFolderInTheWay) {
    TempFolder folder;
    // The write does not create the parent folder for the caller.
    EXPECT_FALSE(platform::write_text_atomic(folder / "missing/x.txt", "x").ok());
    ASSERT_TRUE(platform::create_directories(folder / "media").ok());
    // A file cannot be renamed over a folder, so this write fails after the target is known to
    // exist. The count of 1 below then covers the temporary as well: media is all that remains.
    base::Status over_folder = platform::write_text_atomic(folder / "media", "x");
    ASSERT_FALSE(over_folder.ok());
    EXPECT_TRUE(platform::directory_exists(folder / "media"));
    EXPECT_EQ(count_entries(folder.path()), 1u);
}

// A write that fails half-way (here: the file-size limit is hit, as on a full
// disk) keeps the old file whole and removes its temporary file.
TEST(FileSystem, FailedWriteKeepsTheOldFileWhole) {
    TempFolder folder;
    const std::string path = folder / "Story.xml";
    ASSERT_TRUE(platform::write_text_atomic(path, "old contents").ok());
    // The size limit applies to a whole process, and a lowered hard limit cannot be raised again
    // without privilege. Setting it in a child leaves the test process able to write files for the
    // later tests.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // With SIGXFSZ ignored, a write beyond the limit returns an error; by default the signal would
    // end the child before the code under test could clean up.
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // 100000 bytes against a limit of 4096 makes the write fail after part of the data is out.
        // The child leaves through _exit so that no destructor runs on its copy of the folder,
        // which the parent still inspects. Exit code 0 means the write was refused, 1 that it
        // claimed success.
        base::Status status = platform::write_text_atomic(path, std::string(100000, 'n'));
        ::_exit(status.ok() ? 1 : 0);
    }
    int wait_status = 0;
    ASSERT_EQ(::waitpid(child, &wait_status, 0), child);
    // The exit code has a meaning only for a child that ended by itself, so one killed by a signal
    // is caught here.
    ASSERT_TRUE(WIFEXITED(wait_status));
    EXPECT_EQ(WEXITSTATUS(wait_status), 0) << "the write reported success";
    EXPECT_EQ(platform::read_text(path).value(), "old contents");
    EXPECT_EQ(count_entries(folder.path()), 1u);
}

TEST(FileSystem, ReadsAreBoundedAndOnlyOfRegularFiles) {
    TempFolder folder;
    ASSERT_TRUE(platform::write_text_atomic(folder / "big", std::string(1000, 'b')).ok());
    // The limit is inclusive: 1000 bytes are refused at 999 and read whole at 1000.
    base::Result<std::string> too_big = platform::read_text(folder / "big", 999);
    ASSERT_FALSE(too_big.ok());
    EXPECT_EQ(too_big.error().kind, base::ErrorKind::TooLarge);
    EXPECT_EQ(platform::read_text(folder / "big", 1000).value().size(), 1000u);

    base::Result<std::vector<uint8_t>> of_folder = platform::read_bytes(folder.path());
    ASSERT_FALSE(of_folder.ok());
    EXPECT_EQ(of_folder.error().kind, base::ErrorKind::InvalidArgument);
    base::Result<std::vector<uint8_t>> missing = platform::read_bytes(folder / "nothing");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind, base::ErrorKind::NotFound);
    // Nobody writes to this pipe. An ordinary blocking open for reading would wait for a writer
    // and hang the test.
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    EXPECT_FALSE(platform::read_bytes(folder / "fifo").ok());  // and does not block
}

// The pull reader has the same bounds as the whole-file reads, and a file
// that grows past its limit while it is read fails instead of going on.
TEST(FileSystem, APulledReadGivesTheBytesInOrderWithinItsLimit) {
    TempFolder folder;
    const std::string path = folder / "doc";
    std::string text;
    // Running numbers make a lost, repeated or swapped piece visible. The text is 10 * 2 + 90 * 3
    // + 900 * 4 = 3890 bytes, which is no multiple of the 7-byte buffer, so the end does not fall
    // on a full piece.
    for (int i = 0; i < 1000; ++i) text += std::to_string(i) + ",";
    ASSERT_TRUE(platform::write_text_atomic(path, text).ok());
    // The limit equals the file's size, the largest file it may accept.
    base::Result<platform::FileReader> reader = platform::FileReader::open(path, text.size());
    ASSERT_TRUE(reader.ok()) << reader.error().describe();
    std::string got;
    uint8_t piece[7];
    for (;;) {
        base::Result<size_t> n = reader->read(piece, sizeof piece);
        ASSERT_TRUE(n.ok()) << n.error().describe();
        // Zero bytes mark the end of the file. Before that a read may fill less than the buffer,
        // so just the first *n bytes are appended.
        if (*n == 0) break;
        got.append(reinterpret_cast<const char*>(piece), *n);
    }
    EXPECT_EQ(got, text);

    struct Refused {
        std::string path;
        uint64_t limit;
        base::ErrorKind kind;
    };
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    // All four are refused by open itself, before any read. The first limit is one byte below the
    // size of the file.
    for (const Refused& c : std::vector<Refused>{{path, text.size() - 1, base::ErrorKind::TooLarge},
                                                 {folder.path(), 1000, base::ErrorKind::InvalidArgument},
                                                 {folder / "nothing", 1000, base::ErrorKind::NotFound},
                                                 {folder / "fifo", 1000, base::ErrorKind::InvalidArgument}}) {
        base::Result<platform::FileReader> refused = platform::FileReader::open(c.path, c.limit);
        ASSERT_FALSE(refused.ok()) << c.path;
        EXPECT_EQ(refused.error().kind, c.kind) << c.path;
    }

    // Opened within the limit, then the file grows (appended in place).
    ASSERT_TRUE(platform::write_text_atomic(path, "1234").ok());
    // The file has 4 bytes here, within the limit of 6, so open has no reason to refuse it.
    base::Result<platform::FileReader> growing = platform::FileReader::open(path, 6);
    ASSERT_TRUE(growing.ok());
    {
        // Appending keeps the same file under the open reader; an atomic write would put a new
        // file at the path and leave the reader on the old one. Closing flushes the text, so the
        // file has 8 bytes before the read below.
        std::FILE* file = std::fopen(path.c_str(), "ab");
        ASSERT_NE(file, nullptr);
        std::fputs("5678", file);
        std::fclose(file);
    }
    // The 7-byte buffer has room for more than the 6 bytes allowed, so a single read can meet the
    // excess. It reports TooLarge and does not hand out the first 6 bytes as if they were the
    // whole file.
    base::Result<size_t> past = growing->read(piece, sizeof piece);
    ASSERT_FALSE(past.ok());
    EXPECT_EQ(past.error().kind, base::ErrorKind::TooLarge);
}

TEST(FileSystem, ExistsTellsFilesFromFolders) {
    TempFolder folder;
    ASSERT_TRUE(platform::create_directories(folder / "a/b/c").ok());
    ASSERT_TRUE(platform::create_directories(folder / "a/b/c").ok());  // already there
    ASSERT_TRUE(platform::write_text_atomic(folder / "a/f", "x").ok());
    EXPECT_TRUE(platform::directory_exists(folder / "a/b/c"));
    EXPECT_FALSE(platform::file_exists(folder / "a/b/c"));
    EXPECT_TRUE(platform::path_exists(folder / "a/b/c"));
    EXPECT_TRUE(platform::file_exists(folder / "a/f"));
    EXPECT_FALSE(platform::directory_exists(folder / "a/f"));
    EXPECT_FALSE(platform::path_exists(folder / "a/g"));
    EXPECT_FALSE(platform::path_exists(""));
    EXPECT_EQ(platform::file_size(folder / "a/f").value(), 1u);
    // a/f is a regular file, so no folder can be made below it.
    EXPECT_FALSE(platform::create_directories(folder / "a/f/sub").ok());
}

TEST(FileSystem, ListingIsSortedAndDoesNotFollowLinks) {
    TempFolder folder;
    // Written out of order on purpose. The expected order compares bytes: digits, then capitals,
    // then small letters, and 10.png before 2.png because '1' sorts before '2'.
    for (const char* name : {"b.png", "A.png", "a.png", "10.png", "2.png"})
        ASSERT_TRUE(platform::write_text_atomic(folder / name, "x").ok());
    ASSERT_TRUE(platform::create_directories(folder / "Scene").ok());
    // The target is a folder, yet the entry must come out as Other: the kind describes the link
    // itself.
    std::filesystem::create_symlink("/etc", folder / "link");
    base::Result<std::vector<platform::FolderEntry>> entries = platform::list_folder(folder.path());
    ASSERT_TRUE(entries.ok());
    std::vector<std::string> names;
    for (const auto& entry : *entries) names.push_back(entry.name);
    EXPECT_EQ(names, (std::vector<std::string>{"10.png", "2.png", "A.png", "Scene", "a.png", "b.png", "link"}));
    // By the order above, index 3 is Scene, 0 is 10.png and 6 is the link.
    EXPECT_EQ((*entries)[3].kind, platform::EntryKind::Directory);
    EXPECT_EQ((*entries)[0].kind, platform::EntryKind::File);
    EXPECT_EQ((*entries)[6].kind, platform::EntryKind::Other);
    base::Result<std::vector<platform::FolderEntry>> missing = platform::list_folder(folder / "none");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind, base::ErrorKind::NotFound);
}

// What a killed atomic write leaves is a file named as its temporary; the
// sweep takes those, in every folder below when asked, and nothing else: not
// a name that only looks alike, not one a running write holds, not what a
// link points to.
TEST(FileSystem, TheSweepRemovesOnlyTemporariesOfKilledWrites) {
    TempFolder folder;
    TempFolder elsewhere;
    ASSERT_TRUE(platform::create_directories(folder / "sub/deeper").ok());
    // A temporary is named as its target plus ".tmp-" and three numbers joined by dashes. There is
    // one at each depth, so a sweep of the top folder and a sweep of the whole tree give different
    // counts.
    const std::vector<std::string> leftovers = {"Story.xml.tmp-123-0-4567", "sub/thumb.jpg.tmp-9-12-1",
                                                "sub/deeper/a.json.tmp-1-2-3"};
    // Each name misses the pattern in some way: no suffix, letters for numbers, two numbers
    // instead of three, nothing before ".tmp-", a trailing dash or letter, an empty first number,
    // or a further extension.
    const std::vector<std::string> kept = {"Story.xml",   "notes.tmp-abc",   "x.tmp-1-2",       ".tmp-1-2-3",
                                           "report.tmp",  "a.tmp-1-2-3-",    "a.tmp-1-2-3x",    "b.tmp--2-3",
                                           "sub/c.tmp-", "sub/deeper/d.tmp-1-2-3.png"};
    // The unnamed stream closes at the end of its statement, so the contents are in the file
    // before the sweep runs.
    for (const std::string& name : leftovers) std::ofstream(folder / name) << "half";
    for (const std::string& name : kept) std::ofstream(folder / name) << "mine";
    // A write still running holds its temporary.
    const std::string running = folder / "sub/held.json.tmp-5-6-7";
    std::ofstream(running) << "being written";
    // The lock lives in writer until release() near the end, so it covers both sweeps.
    base::Result<platform::FileLock> writer = platform::FileLock::try_lock(running);
    ASSERT_TRUE(writer.ok()) << writer.error().describe();
    // Links: one to a folder outside holding a temporary, one named as a
    // temporary pointing at a file outside.
    std::ofstream(elsewhere / "x.tmp-1-2-3") << "outside";
    std::ofstream(elsewhere / "target") << "outside";
    // A sweep that went through this link would find x.tmp-1-2-3 in the other folder and delete
    // it.
    std::filesystem::create_directory_symlink(elsewhere.path(), folder / "outside");
    // Here the link's own name matches. The link goes, and the file it points to must stay.
    std::filesystem::create_symlink(elsewhere / "target", folder / "y.tmp-1-2-3");

    base::Result<int> top = platform::remove_interrupted_writes(folder.path(), false);
    ASSERT_TRUE(top.ok()) << top.error().describe();
    EXPECT_EQ(*top, 2);  // Story.xml's and the link named as one
    EXPECT_FALSE(platform::path_exists(folder / leftovers[0]));
    EXPECT_TRUE(platform::file_exists(folder / leftovers[1]));

    // Left to take are the ones in sub and sub/deeper. The held temporary matches by name but is
    // not counted.
    base::Result<int> all = platform::remove_interrupted_writes(folder.path(), true);
    ASSERT_TRUE(all.ok()) << all.error().describe();
    EXPECT_EQ(*all, 2);
    for (const std::string& name : leftovers) EXPECT_FALSE(platform::path_exists(folder / name)) << name;
    for (const std::string& name : kept) EXPECT_EQ(platform::read_text(folder / name).value_or(""), "mine") << name;
    EXPECT_TRUE(platform::file_exists(running));
    EXPECT_EQ(platform::read_text(elsewhere / "x.tmp-1-2-3").value_or(""), "outside");
    EXPECT_EQ(platform::read_text(elsewhere / "target").value_or(""), "outside");
    // A missing folder is an error, not a sweep that found nothing.
    EXPECT_FALSE(platform::remove_interrupted_writes(folder / "none", true).ok());

    writer->release();
    // The same file goes once the lock is released, so it was the lock that spared it and not its
    // name. The fallback of -1 keeps an error apart from a count.
    EXPECT_EQ(platform::remove_interrupted_writes(folder.path(), true).value_or(-1), 1);
    EXPECT_FALSE(platform::path_exists(running));
}

// Writes that run while another process sweeps (a second viewer starting on
// the same data folder) all succeed: the sweep never takes a temporary that
// is still being written.
TEST(FileSystem, WritesBesideASweepAllSucceed) {
    TempFolder folder;
    // A larger body gives each write more time in which the sweep can meet its temporary.
    const std::vector<uint8_t> bytes(256 * 1024, 0x5a);
    std::atomic<bool> writing{true};
    // A thread can play the other process because the lock also holds between open files of one
    // process, as the next test checks.
    std::thread sweeper([&] {
        while (writing.load()) (void)platform::remove_interrupted_writes(folder.path(), false);
    });
    int failed = 0;
    for (int i = 0; i < 300; ++i) {
        // Failures are counted and checked after the join. A fatal assertion here would leave the
        // test with the thread still joinable, and destroying such a thread terminates the
        // program.
        if (!platform::write_bytes_atomic(folder / "Story.xml", bytes, platform::kOrdinaryFileMode,
                                          platform::Durability::Unflushed)
                 .ok())
            ++failed;
    }
    // The flag must be cleared before the join, or the sweeper loops on and the join does not
    // return.
    writing = false;
    sweeper.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(platform::file_size(folder / "Story.xml").value_or(0), bytes.size());
}

// The lock tells a file in use from a leftover: one holder at a time, across
// open files of the same process too, and gone with its holder.
TEST(FileSystem, AFileLockHasOneHolderAndEndsWithIt) {
    TempFolder folder;
    const std::string path = folder / "story.zip";
    // Locking does not create the file: a missing path gives NotFound, and asking whether it is
    // held gives false.
    EXPECT_EQ(platform::FileLock::try_lock(path).error().kind, base::ErrorKind::NotFound);
    EXPECT_FALSE(platform::file_lock_held(path));
    std::ofstream(path) << "archive";
    EXPECT_FALSE(platform::file_lock_held(path));
    {
        // The inner scope ends the holder by destruction, without a call to release().
        base::Result<platform::FileLock> first = platform::FileLock::try_lock(path);
        ASSERT_TRUE(first.ok()) << first.error().describe();
        EXPECT_TRUE(first->held());
        EXPECT_TRUE(platform::file_lock_held(path));
        base::Result<platform::FileLock> second = platform::FileLock::try_lock(path);
        ASSERT_FALSE(second.ok());
        EXPECT_EQ(second.error().kind, base::ErrorKind::Io);
        // The lock goes with the move and is not dropped on the way: it is still held while both
        // objects exist.
        platform::FileLock moved = std::move(*first);
        EXPECT_TRUE(moved.held());
        EXPECT_TRUE(platform::file_lock_held(path));
    }
    EXPECT_FALSE(platform::file_lock_held(path));
    std::filesystem::create_symlink(path, folder / "link");
    // The target was free a moment ago, so the refusal is due to the link. Folders are refused
    // too.
    EXPECT_FALSE(platform::FileLock::try_lock(folder / "link").ok());
    EXPECT_FALSE(platform::FileLock::try_lock(folder.path()).ok());
}

}  // namespace
