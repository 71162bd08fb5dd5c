/*
 * Reads, writes, lists and locks files through POSIX calls, reporting failures as base::Error
 * values. Reads open the file first and then check size and type on that descriptor, so the check
 * and the bytes concern the same file, and the caller's limit is held even if the file grows
 * meanwhile. Writes fill a temporary beside the target and rename it into place. An flock on that
 * temporary links the writer with the sweep for leftovers: the sweep skips what is locked, and the
 * writer starts again if the sweep got there first. The name pattern is shared by both and has to
 * change in both at once.
 */
#include "platform/files/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <utility>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;
using base::ErrorKind;
using base::make_error;

// ENOTDIR counts as NotFound too: it arises when a parent in the path is a plain file, as in
// "a.txt/b", so nothing can exist there. The errno comes in as an argument, read before the
// message is built, since later library calls may overwrite it.
base::Error io_error(std::string_view what, const std::string& path, int error_number) {
    const ErrorKind kind = (error_number == ENOENT || error_number == ENOTDIR) ? ErrorKind::NotFound : ErrorKind::Io;
    return make_error(kind, std::string(what) + " " + path + ": " + std::strerror(error_number));
}

// Sole owner of one descriptor, closed on every way out of a scope. A negative value means there
// is none, so the result of a failed open can be wrapped first and tested afterwards.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    // Closes now and reports the close's own error (which can carry a late
    // write failure on some file systems).
    int close_checked() {
        // The descriptor is forgotten whatever close returns: Linux frees the number even on an
        // error, and a second close from the destructor could hit a file another thread has just
        // opened.
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

// Works on the text alone: "a/b.txt" gives "a", "b.txt" gives "." and "/b.txt" gives "/".
std::string parent_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A name nobody else picks: pid, a process-wide counter and a random part.
std::string temporary_name_for(const std::string& path) {
    static std::atomic<uint64_t> counter{0};
    thread_local std::mt19937_64 random{std::random_device{}()};
    // The temporary stays in the target's folder because rename cannot cross file systems. For
    // "notes.json" the result looks like "notes.json.tmp-412-0-90210"; is_temporary_name has to
    // accept every name built here, or leftovers would never be swept.
    return path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + "-" +
           std::to_string(random() & 0xffffff);
}

bool all_digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A name temporary_name_for made: "<name>.tmp-<pid>-<n>-<r>" with a name before it.
bool is_temporary_name(std::string_view name) {
    // The last marker is the one that counts, as the original name may contain the same text.
    // "a.tmp-12-0-77" has its marker at 1 and leaves "12-0-77", checked as 12, 0 and 77.
    const size_t marker = name.rfind(".tmp-");
    if (marker == std::string_view::npos || marker == 0) return false;
    std::string_view rest = name.substr(marker + 5);
    for (int part = 0; part < 3; ++part) {
        const size_t dash = rest.find('-');
        // The third part takes all that remains, so a further dash fails the digit test:
        // "a.tmp-1-2-3-4" ends with "3-4" and is refused.
        const std::string_view digits = part < 2 ? rest.substr(0, dash) : rest;
        if (!all_digits(digits)) return false;
        if (part < 2) {
            if (dash == std::string_view::npos) return false;
            rest = rest.substr(dash + 1);
        }
    }
    return true;
}

// Folders deeper than this below the swept one are not visited (the data
// folder's deepest tree, a story's media, is a few levels).
constexpr int kMaxSweepDepth = 32;

// Sweeps one open folder and returns how many names were removed. `folder` stays the caller's to
// close. What cannot be opened or removed is passed over, so one bad entry does not stop the
// sweep.
int remove_temporaries_in(int folder, bool recursive, int depth) {
    // closedir will close the descriptor it was given, while `folder` is still needed for the
    // openat and unlinkat calls below, hence the duplicate. Both share one read position, so
    // `folder` has to be freshly opened for the listing to start at the beginning.
    FileDescriptor listing(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (listing.get() < 0) return 0;
    DIR* directory = ::fdopendir(listing.get());
    if (directory == nullptr) return 0;
    (void)listing.release();  // the DIR owns it now
    // Names are gathered first and acted on after closedir, so the folder is not changed while it
    // is being listed.
    std::vector<std::string> temporaries, folders;
    while (const dirent* item = ::readdir(directory)) {
        const std::string_view name = item->d_name;
        if (name == "." || name == "..") continue;
        // A folder with such a name also lands here: it is not descended into, and unlinkat
        // without AT_REMOVEDIR refuses it, so it stays.
        if (is_temporary_name(name)) temporaries.emplace_back(name);
        else if (recursive && (item->d_type == DT_DIR || item->d_type == DT_UNKNOWN)) folders.emplace_back(name);
    }
    ::closedir(directory);
    int removed = 0;
    for (const std::string& name : temporaries) {
        // O_NONBLOCK keeps the open from waiting on a named pipe. A symbolic link fails to open
        // because of O_NOFOLLOW, skips the lock test and is itself unlinked, its target untouched.
        FileDescriptor file(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        // A write still running holds the lock on its temporary: it stays.
        if (file.get() >= 0 && ::flock(file.get(), LOCK_EX | LOCK_NB) != 0) continue;
        // The lock just taken is held across the unlink, so a writer that has created this file
        // but not yet locked it finds either the lock taken or a link count of 0.
        if (::unlinkat(folder, name.c_str(), 0) == 0) ++removed;
    }
    // The swept folder is depth 0. A folder at depth 32 still loses its own temporaries, but its
    // subfolders are left alone. One descriptor stays open per level, so this also bounds how many
    // are held.
    if (depth >= kMaxSweepDepth) return removed;
    for (const std::string& name : folders) {
        // O_DIRECTORY sorts out the names whose type the file system did not tell, and O_NOFOLLOW
        // keeps the sweep from leaving the tree through a link.
        FileDescriptor child(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (child.get() >= 0) removed += remove_temporaries_in(child.get(), recursive, depth + 1);
    }
    return removed;
}

// write may take fewer bytes than offered or be interrupted by a signal. If it takes 4 of 10, the
// next turn offers the 6 from offset 4. `path` serves the error message only.
base::Status write_all(int fd, const uint8_t* data, size_t size, const std::string& path) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return io_error("cannot write", path, errno);
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return base::Status::success();
}

bool stat_is(const std::string& path, mode_t type) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == type;
}

}  // namespace

// stat follows links, so a link whose target is gone does not exist here.
bool path_exists(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

bool directory_exists(const std::string& path) { return !path.empty() && stat_is(path, S_IFDIR); }

bool file_exists(const std::string& path) { return !path.empty() && stat_is(path, S_IFREG); }

base::Result<uint64_t> file_size(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return io_error("cannot inspect", path, errno);
    if (!S_ISREG(info.st_mode)) return make_error(ErrorKind::InvalidArgument, "not a regular file: " + path);
    return static_cast<uint64_t>(info.st_size);
}

// Returns the whole file or an error, never a part cut off at `limit`.
base::Result<std::vector<uint8_t>> read_bytes(const std::string& path, uint64_t limit) {
    // Without O_NONBLOCK, opening a named pipe that has no writer would hang here before the
    // regular-file test could refuse it.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) return io_error("cannot open", path, errno);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return io_error("cannot inspect", path, errno);
    if (!S_ISREG(info.st_mode)) return make_error(ErrorKind::InvalidArgument, "not a regular file: " + path);
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    if (size > limit)
        return make_error(ErrorKind::TooLarge,
                          path + " holds " + std::to_string(size) + " bytes, above the limit of " +
                              std::to_string(limit));
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    size_t filled = 0;
    // The file may shrink or grow while it is read: read what is there, up to
    // the limit, and refuse a file that grew past it.
    for (;;) {
        // A full buffer does not prove the end of the file. With 10 bytes and a limit of 100, the
        // first read fills 10, the buffer grows to min(100, 65546) = 100, the next read returns 0
        // and the final resize cuts back to 10.
        if (filled == bytes.size()) {
            if (bytes.size() >= limit) {
                // The buffer may not grow past the limit, so a single byte read aside tells a file
                // that ends exactly there from one that goes on.
                uint8_t probe = 0;
                const ssize_t extra = ::read(file.get(), &probe, 1);
                if (extra > 0) return make_error(ErrorKind::TooLarge, path + " grew above the read limit");
                break;
            }
            bytes.resize(static_cast<size_t>(std::min<uint64_t>(limit, bytes.size() + 65536)));
        }
        const ssize_t got = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            return io_error("cannot read", path, errno);
        }
        if (got == 0) break;
        filled += static_cast<size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
}

// Chunks may be shorter than `chunk_bytes`, and the buffer is reused, so the sink must copy what
// it keeps. A sink returning false ends the read as a success. An error can come after earlier
// chunks were delivered, so the caller should not treat them as a complete file.
base::Status read_in_chunks(const std::string& path, uint64_t limit, size_t chunk_bytes,
                            const std::function<bool(const uint8_t* data, size_t size)>& sink) {
    // A read of 0 bytes returns 0, which the loop would take for the end of the file.
    if (chunk_bytes == 0) return make_error(ErrorKind::InvalidArgument, "a chunk of no bytes");
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) return io_error("cannot open", path, errno);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return io_error("cannot inspect", path, errno);
    if (!S_ISREG(info.st_mode)) return make_error(ErrorKind::InvalidArgument, "not a regular file: " + path);
    const auto too_large = [&] {
        return make_error(ErrorKind::TooLarge, path + " is larger than the limit of " + std::to_string(limit) + " bytes");
    };
    if (static_cast<uint64_t>(info.st_size) > limit) return too_large();
    std::vector<uint8_t> chunk(chunk_bytes);
    uint64_t total = 0;
    for (;;) {
        const ssize_t got = ::read(file.get(), chunk.data(), chunk.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return io_error("cannot read", path, errno);
        }
        if (got == 0) return {};
        total += static_cast<uint64_t>(got);
        // Tested before the sink is called, so it never receives more than `limit` bytes in total.
        if (total > limit) return too_large();
        if (!sink(chunk.data(), static_cast<size_t>(got))) return {};
    }
}

base::Result<FileReader> FileReader::open(const std::string& path, uint64_t limit) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) return io_error("cannot open", path, errno);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return io_error("cannot inspect", path, errno);
    if (!S_ISREG(info.st_mode)) return make_error(ErrorKind::InvalidArgument, "not a regular file: " + path);
    if (static_cast<uint64_t>(info.st_size) > limit)
        return make_error(ErrorKind::TooLarge, path + " is larger than the limit of " + std::to_string(limit) + " bytes");
    const int fd = file.get();
    // The guard lets go only once the reader exists; from then on the reader's destructor closes
    // the descriptor.
    FileReader reader(fd, path, limit);
    (void)file.release();
    return reader;
}

// The source is left with -1, so its destructor closes nothing and a read on it reports that the
// file is not open.
FileReader::FileReader(FileReader&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), limit_(other.limit_), total_(other.total_) {}

FileReader& FileReader::operator=(FileReader&& other) noexcept {
    // Without this test a self-move would close the descriptor and then keep its stale number.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        limit_ = other.limit_;
        total_ = other.total_;
    }
    return *this;
}

FileReader::~FileReader() {
    if (fd_ >= 0) ::close(fd_);
}

// Returns 0 at the end of the file. The limit applies to the sum of all calls: with a limit of 10,
// two reads of 6 bytes make 6, then 12, and the second fails although `data` was filled. The total
// stays above the limit, so later calls fail as well.
base::Result<size_t> FileReader::read(uint8_t* data, size_t size) {
    if (fd_ < 0) return make_error(ErrorKind::InvalidArgument, "the file is not open");
    for (;;) {
        const ssize_t got = ::read(fd_, data, size);
        if (got < 0) {
            if (errno == EINTR) continue;
            return io_error("cannot read", path_, errno);
        }
        total_ += static_cast<uint64_t>(got);
        if (total_ > limit_)
            return make_error(ErrorKind::TooLarge, path_ + " is larger than the limit of " + std::to_string(limit_) + " bytes");
        return static_cast<size_t>(got);
    }
}

// The bytes are taken as they are: no decoding, and NULs are kept.
base::Result<std::string> read_text(const std::string& path, uint64_t limit) {
    base::Result<std::vector<uint8_t>> bytes = read_bytes(path, limit);
    if (!bytes.ok()) return bytes.error();
    return std::string(bytes->begin(), bytes->end());
}

// Readers of `path` see the old content or the new, never a mixture, because the rename swaps them
// in one step. A failure before or at the rename leaves the old file as it was.
base::Status write_bytes_atomic(const std::string& path, const void* data, size_t size, unsigned mode,
                                Durability durability) {
    if (path.empty()) return make_error(ErrorKind::InvalidArgument, "empty path");
    if (directory_exists(path)) return make_error(ErrorKind::InvalidArgument, "a folder is in the way: " + path);
    // The temporary is locked until the rename (through a second descriptor,
    // as the first is closed before it to learn of late write errors), so a
    // sweep of a killed run's temporaries leaves it alone. A sweep can take a
    // new file in the moment before its lock: then it is locked elsewhere or
    // already unlinked, and the write starts again under another name.
    constexpr int kCreateAttempts = 8;
    std::string temporary;
    int locked = -1;
    for (int attempt = 0; attempt < kCreateAttempts && locked < 0; ++attempt) {
        temporary = temporary_name_for(path);
        // The umask applies, as for any new file; it can only take bits away.
        FileDescriptor created(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                                      static_cast<mode_t>(mode & 0777)));
        // Only a lost race with a sweep is tried again; a failed creation, such as a missing
        // folder, is returned at once.
        if (created.get() < 0) return io_error("cannot create", temporary, errno);
        struct stat info {};
        // A lock can succeed on a file the sweep has already unlinked. Its link count is then 0,
        // and writing on would end in a rename of a name that is gone.
        if (::flock(created.get(), LOCK_EX | LOCK_NB) == 0 && ::fstat(created.get(), &info) == 0 && info.st_nlink > 0)
            locked = created.release();
        else
            ::unlink(temporary.c_str());
    }
    if (locked < 0) return make_error(ErrorKind::Io, "cannot keep a temporary file beside " + path);
    FileDescriptor file(locked);
    // An flock belongs to the open file description, which the duplicate shares, so closing `file`
    // does not drop it. This holder lives until the function returns, past the rename.
    const FileDescriptor lock_holder(::fcntl(file.get(), F_DUPFD_CLOEXEC, 0));
    auto fail = [&](base::Error error) -> base::Status {
        ::unlink(temporary.c_str());
        return error;
    };
    if (base::Status status = write_all(file.get(), static_cast<const uint8_t*>(data), size, path); !status.ok())
        return fail(status.error());
    const bool flushed = durability == Durability::Flushed;
    // The data must reach the disk before the rename; otherwise a crash could leave the final name
    // on a file whose content was not yet written.
    if (flushed && ::fsync(file.get()) != 0) return fail(io_error("cannot flush", temporary, errno));
    if (file.close_checked() != 0) return fail(io_error("cannot close", temporary, errno));
    if (::rename(temporary.c_str(), path.c_str()) != 0) return fail(io_error("cannot replace", path, errno));
    if (!flushed) return base::Status::success();
    // Make the rename itself durable.
    FileDescriptor folder(::open(parent_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The new file is already in place by now, so the outcome of this flush does not change the
    // result.
    if (folder.get() >= 0) ::fsync(folder.get());
    return base::Status::success();
}

base::Status write_bytes_atomic(const std::string& path, const std::vector<uint8_t>& bytes, unsigned mode,
                                Durability durability) {
    return write_bytes_atomic(path, bytes.data(), bytes.size(), mode, durability);
}

base::Status write_text_atomic(const std::string& path, std::string_view text, Durability durability) {
    return write_bytes_atomic(path, text.data(), text.size(), kOrdinaryFileMode, durability);
}

// Only a failure to open `folder` itself is an error. `folder` may be a link to a folder; links
// below it are not followed.
base::Result<int> remove_interrupted_writes(const std::string& folder, bool recursive) {
    FileDescriptor root(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root.get() < 0) return io_error("cannot open folder", folder, errno);
    return remove_temporaries_in(root.get(), recursive, 0);
}

// Does not wait and does not create the file: a missing one is NotFound, one locked elsewhere is
// Io with "is in use". The lock lasts as long as the returned object keeps its descriptor.
base::Result<FileLock> FileLock::try_lock(const std::string& path) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) return io_error("cannot open", path, errno);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return io_error("cannot inspect", path, errno);
    if (!S_ISREG(info.st_mode)) return make_error(ErrorKind::InvalidArgument, "not a regular file: " + path);
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return make_error(ErrorKind::Io, path + " is in use");
        return io_error("cannot lock", path, errno);
    }
    return FileLock(file.release());
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        // The lock held so far is given up before the other's is taken over.
        release();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

FileLock::~FileLock() { release(); }

void FileLock::release() {
    // Closing the descriptor is what drops the lock. Setting it to -1 makes a second release do
    // nothing.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// Tests by trying to take the lock, which is dropped again on return, so the answer may be out of
// date by the time it is used. Separate opens conflict even within one process, so a FileLock of
// the caller's own counts as held. A file that cannot be opened counts as not held.
bool file_lock_held(const std::string& path) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) return false;
    return ::flock(file.get(), LOCK_EX | LOCK_NB) != 0;
}

base::Status create_directories(const std::string& path) {
    if (path.empty()) return make_error(ErrorKind::InvalidArgument, "empty path");
    std::error_code error;
    fs::create_directories(path, error);
    if (error) return make_error(ErrorKind::Io, "cannot create folder " + path + ": " + error.message());
    // A folder that already exists is success; this catches a path that turns out to be something
    // else.
    if (!directory_exists(path)) return make_error(ErrorKind::Io, "not a folder: " + path);
    return base::Status::success();
}

base::Result<std::vector<FolderEntry>> list_folder(const std::string& path) {
    std::error_code error;
    fs::directory_iterator iterator(path, error);
    if (error) {
        const ErrorKind kind = (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory)
                                   ? ErrorKind::NotFound
                                   : ErrorKind::Io;
        return make_error(kind, "cannot list " + path + ": " + error.message());
    }
    std::vector<FolderEntry> entries;
    // Stepped by hand: the range-for increment would throw on an error.
    for (; iterator != fs::directory_iterator(); ) {
        const fs::directory_entry& entry = *iterator;
        FolderEntry item;
        item.name = entry.path().filename().string();
        std::error_code status_error;
        // symlink_status looks at the entry itself, so a link to a folder is not listed as a
        // Directory. Links, special files and entries whose status fails keep the default kind of
        // FolderEntry.
        const fs::file_status status = entry.symlink_status(status_error);
        if (!status_error) {
            if (fs::is_regular_file(status)) item.kind = EntryKind::File;
            else if (fs::is_directory(status)) item.kind = EntryKind::Directory;
        }
        entries.push_back(std::move(item));
        iterator.increment(error);
        // On an error the iterator becomes the end iterator, so without this test a listing cut
        // short would pass for a complete one.
        if (error) return make_error(ErrorKind::Io, "cannot list " + path + ": " + error.message());
    }
    // Directory order is arbitrary; sorting makes the result repeatable. Names compare byte by
    // byte, so "10" comes before "2" and "B" before "a".
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return entries;
}

}  // namespace platform
