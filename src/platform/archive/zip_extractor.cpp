// The libzip adapter of ArchiveExtractor. Entries are read with libzip and
// written by our own loop, on a few threads for a large archive: folders are
// opened one level at a time without following links, every file goes to a
// temporary name at the top of the destination and is renamed into place
// once complete. Small deflated entries are read raw and inflated and
// checked here in one piece (whole_inflater.h); the rest stream through
// libzip's own inflate and checksum.
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/archive/zip_extractor.h"
#include "platform/archive/whole_inflater.h"
#include "platform/archive/zip_directory_scan.h"
#include "platform/files/file_system.h"

namespace platform {
namespace {

using base::ErrorKind;
using base::make_error;

constexpr size_t kChunkBytes = 1024 * 1024;  // one write; the stop flag is looked at between them
constexpr size_t kMaxSegmentBytes = 255;     // NAME_MAX on the file systems we write to
constexpr size_t kMaxEntryPathBytes = 4000;
// Files are written under this prefix + their entry index, at the top of the
// destination, then renamed into their folder. An entry of such a name could
// be removed by a later entry's clean-up of its temporary name, so archives
// holding one are refused. While a file is written its descriptor holds an
// exclusive lock, which tells a leftover of a killed extraction (no lock) from
// a file still being written.
constexpr std::string_view kTemporaryPrefix = ".viewer-part-";
// Room left beside what an archive needs, so an extraction does not leave
// the disk full for everything else: 1/32 more, and at least this many blocks
// and inodes.
constexpr uint64_t kMarginDivisor = 32;
constexpr uint64_t kMinimumMarginBlocks = 64;
constexpr uint64_t kMinimumMarginInodes = 64;

class Archive {
public:
    Archive(zip_t* archive, int fd, uint64_t size) : archive_(archive), fd_(fd), size_(size) {}
    ~Archive() {
        if (archive_ != nullptr) zip_discard(archive_);
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;
    zip_t* get() const { return archive_; }
    int fd() const { return fd_; }  // owned by libzip's source
    uint64_t size() const { return size_; }

private:
    zip_t* archive_;
    int fd_;
    uint64_t size_;
};

// The archive as libzip reads it: each read is one pread of what libzip
// asks for, straight into its buffer. Through stdio, every entry cost many
// small reads and seeks, and a larger stdio buffer would read the whole
// archive once more while libzip checks the local headers one by one.
struct ArchiveFile {
    int fd = -1;
    uint64_t size = 0;
    uint64_t offset = 0;
    zip_error_t error;
};

zip_int64_t archive_file_command(void* user, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* file = static_cast<ArchiveFile*>(user);
    switch (command) {
        case ZIP_SOURCE_OPEN:
            file->offset = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            if (file->offset >= file->size || length == 0) return 0;
            const size_t wanted = static_cast<size_t>(std::min<uint64_t>(length, file->size - file->offset));
            for (;;) {
                const ssize_t got = ::pread(file->fd, data, wanted, static_cast<off_t>(file->offset));
                if (got >= 0) {
                    file->offset += static_cast<uint64_t>(got);
                    return got;
                }
                if (errno != EINTR) {
                    zip_error_set(&file->error, ZIP_ER_READ, errno);
                    return -1;
                }
            }
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* stat = static_cast<zip_stat_t*>(data);
            if (length < sizeof(zip_stat_t)) {
                zip_error_set(&file->error, ZIP_ER_INVAL, 0);
                return -1;
            }
            zip_stat_init(stat);
            stat->size = file->size;
            stat->comp_size = file->size;
            stat->comp_method = ZIP_CM_STORE;
            stat->encryption_method = ZIP_EM_NONE;
            stat->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&file->error, data, length);
        case ZIP_SOURCE_FREE:
            ::close(file->fd);
            zip_error_fini(&file->error);
            delete file;
            return 0;
        case ZIP_SOURCE_SEEK: {
            const zip_int64_t target =
                zip_source_seek_compute_offset(file->offset, file->size, data, length, &file->error);
            if (target < 0) return -1;
            file->offset = static_cast<uint64_t>(target);
            return 0;
        }
        case ZIP_SOURCE_TELL:
            return static_cast<zip_int64_t>(file->offset);
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                                  ZIP_SOURCE_SUPPORTS, -1);
        default:
            zip_error_set(&file->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
    }
}

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = other.release();
        }
        return *this;
    }
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

base::Error open_error(int code, const std::string& path) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string reason = "cannot open the archive " + path + ": " + zip_error_strerror(&error);
    zip_error_fini(&error);
    const ErrorKind kind = code == ZIP_ER_NOENT ? ErrorKind::NotFound
                           : (code == ZIP_ER_OPEN || code == ZIP_ER_READ || code == ZIP_ER_MEMORY) ? ErrorKind::Io
                                                                                                      : ErrorKind::Malformed;
    return make_error(kind, reason);
}

// libzip over `fd` (taken over: closed with the archive or on failure).
// Consistency checks compare every local header with the directory; a
// further reader of a file already checked skips them.
base::Result<std::unique_ptr<Archive>> open_archive_on(int fd, uint64_t size, bool check, const std::string& path) {
    auto* file = new ArchiveFile;
    file->fd = fd;
    file->size = size;
    zip_error_init(&file->error);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(archive_file_command, file, &error);
    if (source == nullptr) {
        ::close(fd);
        zip_error_fini(&file->error);
        delete file;
        const int code = zip_error_code_zip(&error);
        zip_error_fini(&error);
        return open_error(code, path);
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | (check ? ZIP_CHECKCONS : 0), &error);
    if (archive == nullptr) {
        zip_source_free(source);  // closes the file
        const int code = zip_error_code_zip(&error);
        zip_error_fini(&error);
        return open_error(code, path);
    }
    zip_error_fini(&error);
    return std::make_unique<Archive>(archive, fd, size);
}

base::Result<std::unique_ptr<Archive>> open_archive(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return open_error(errno == ENOENT ? ZIP_ER_NOENT : ZIP_ER_OPEN, path);
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return open_error(ZIP_ER_OPEN, path);
    }
    return open_archive_on(fd, static_cast<uint64_t>(status.st_size), true, path);
}

// Another reader of an open archive, for another thread: libzip's archives
// are not shared between threads. It reads the same open file, so it sees
// the bytes the first reader checked even if the path is replaced meanwhile.
base::Result<std::unique_ptr<Archive>> reopen_archive(const Archive& archive, const std::string& path) {
    const int fd = ::fcntl(archive.fd(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return open_error(ZIP_ER_OPEN, path);
    return open_archive_on(fd, archive.size(), false, path);
}

// How a file entry's bytes are read and checked.
enum class Route {
    Streamed,  // through libzip, which inflates and checks the checksum chunk by chunk
    Whole,     // deflated, at most kMaxWholeInflateBytes either way: read raw, inflated in one piece
               // and checked here, before its file is made
};

struct Entry {
    zip_uint64_t index = 0;
    std::string path;  // checked, relative; a folder's ends with '/'
    bool folder = false;
    uint64_t size = 0;             // as the directory declares it
    uint64_t compressed_size = 0;  // bytes in the archive; Whole only
    uint32_t crc = 0;              // as the directory declares it; Whole only
    Route route = Route::Streamed;
};

// Where an entry goes: libzip's streaming path unless it is a small
// deflated one and the directory gives everything the whole-entry path
// checks against. Stored entries stream too: libzip checks their checksum
// even when asked for the raw bytes. Some writers give an empty file the
// deflate method and no data at all, not even an empty deflate stream;
// libzip reads that as an empty file.
Route route_of(const zip_stat_t& stat) {
    constexpr zip_uint64_t kNeeded = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD;
    if ((stat.valid & kNeeded) != kNeeded || stat.comp_method != ZIP_CM_DEFLATE) return Route::Streamed;
    if (stat.comp_size == 0 || stat.size > kMaxWholeInflateBytes || stat.comp_size > kMaxWholeInflateBytes)
        return Route::Streamed;
    return Route::Whole;
}

std::string shown(std::string_view name) {
    std::string text;
    for (char c : name) text += c == '\0' ? std::string("\\0") : std::string(1, c);
    return "\"" + text + "\"";
}

bool is_link_or_special(zip_t* archive, zip_uint64_t index, std::string& what) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return false;
    if (system != ZIP_OPSYS_UNIX && system != ZIP_OPSYS_OS_X) return false;
    const mode_t type = static_cast<mode_t>(attributes >> 16) & S_IFMT;
    if (type == S_IFLNK) {
        what = "a symbolic link";
        return true;
    }
    if (type != 0 && type != S_IFREG && type != S_IFDIR) {
        what = "a special file";
        return true;
    }
    return false;
}

// Every entry checked before anything is written: one unsafe entry refuses
// the whole archive.
base::Result<std::vector<Entry>> checked_entries(zip_t* archive, const std::string& path,
                                                 const ArchiveLimits& limits) {
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0) return make_error(ErrorKind::Malformed, "cannot count the entries of " + path);
    if (static_cast<uint64_t>(count) > limits.max_entries)
        return make_error(ErrorKind::TooLarge, path + " holds " + std::to_string(count) + " entries, above the limit of " +
                                                   std::to_string(limits.max_entries));
    // Our own reading of the directory: the names as stored, and entries
    // whose data share bytes with another's refused.
    base::Result<std::vector<ZipDirectoryEntry>> directory = read_zip_directory(path);
    if (!directory.ok())
        return make_error(directory.error().kind, path + ": " + directory.error().reason);
    if (directory->size() != static_cast<size_t>(count))
        return make_error(ErrorKind::Malformed, "the directory of " + path + " does not match its entry count");

    std::vector<Entry> entries;
    std::set<std::string> files;
    std::set<std::string> folders;
    uint64_t total = 0;
    for (zip_uint64_t index = 0; index < static_cast<zip_uint64_t>(count); ++index) {
        const std::string& raw = (*directory)[index].name;
        if (raw.find('\0') != std::string::npos)
            return make_error(ErrorKind::InvalidArgument, "unsafe entry name " + shown(raw) + ": holds a NUL character");
        const char* name = zip_get_name(archive, index, 0);
        if (name == nullptr) return make_error(ErrorKind::Malformed, "entry " + std::to_string(index) + " has no name");
        base::Result<std::string> checked = checked_entry_path(name);
        if (!checked.ok()) return checked.error();
        std::string what;
        if (is_link_or_special(archive, index, what))
            return make_error(ErrorKind::InvalidArgument, "entry " + shown(name) + " is " + what);

        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0)
            return make_error(ErrorKind::Malformed, "cannot read entry " + shown(name));
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE)
            return make_error(ErrorKind::Unsupported, "entry " + shown(name) + " is encrypted");
        if ((stat.valid & ZIP_STAT_COMP_METHOD) != 0 && !zip_compression_method_supported(stat.comp_method, 0))
            return make_error(ErrorKind::Unsupported, "entry " + shown(name) + " uses an unsupported compression");

        Entry entry;
        entry.index = index;
        entry.path = std::move(*checked);
        entry.folder = entry.path.back() == '/';
        const size_t slash = entry.path.find_last_of('/', entry.path.size() - (entry.folder ? 2 : 1));
        if (std::string_view(entry.path).substr(slash == std::string::npos ? 0 : slash + 1).starts_with(kTemporaryPrefix))
            return make_error(ErrorKind::InvalidArgument,
                              "entry " + shown(name) + " uses the name of the extractor's temporary files");
        entry.size = entry.folder ? 0 : stat.size;
        if (!entry.folder) {
            entry.route = route_of(stat);
            entry.compressed_size = stat.comp_size;
            entry.crc = stat.crc;
        }
        if (entry.size > limits.max_total_bytes - total)
            return make_error(ErrorKind::TooLarge, path + " unpacks to more than " +
                                                       std::to_string(limits.max_total_bytes) + " bytes");
        total += entry.size;
        if (limits.max_expansion_ratio > 0 && entry.size > limits.ratio_free_bytes && (stat.valid & ZIP_STAT_COMP_SIZE) != 0 &&
            entry.size / std::max<uint64_t>(stat.comp_size, 1) > limits.max_expansion_ratio)
            return make_error(ErrorKind::TooLarge, "entry " + shown(name) + " unpacks to " + std::to_string(entry.size) +
                                                       " bytes from " + std::to_string(stat.comp_size) +
                                                       ": more than " + std::to_string(limits.max_expansion_ratio) +
                                                       " to 1, a zip bomb");
        // Every parent of an entry must be a folder, never also a file.
        const std::string own = entry.folder ? entry.path.substr(0, entry.path.size() - 1) : entry.path;
        for (size_t slash = own.find('/'); slash != std::string::npos; slash = own.find('/', slash + 1))
            folders.insert(own.substr(0, slash));
        (entry.folder ? folders : files).insert(own);
        entries.push_back(std::move(entry));
    }
    if (limits.max_expansion_ratio > 0 && total > limits.ratio_free_bytes) {
        std::error_code ignored;
        const uint64_t on_disk = std::filesystem::file_size(path, ignored);
        if (!ignored && total / std::max<uint64_t>(on_disk, 1) > limits.max_expansion_ratio)
            return make_error(ErrorKind::TooLarge, path + " unpacks to " + std::to_string(total) + " bytes from " +
                                                       std::to_string(on_disk) + ": more than " +
                                                       std::to_string(limits.max_expansion_ratio) + " to 1, a zip bomb");
    }
    for (const std::string& file : files)
        if (folders.count(file) != 0)
            return make_error(ErrorKind::Malformed, "\"" + file + "\" is both a file and a folder in " + path);
    return entries;
}

// Opens folders below the destination one level at a time, never through a
// link, creating them when missing. Remembers the last folder opened:
// archives list a folder's files together.
class FolderOpener {
public:
    explicit FolderOpener(Descriptor root) : root_(std::move(root)) {}

    base::Result<int> open(const std::string& relative) {
        if (relative.empty()) return root_.get();
        if (relative == last_path_ && last_.get() >= 0) return last_.get();
        Descriptor current(::fcntl(root_.get(), F_DUPFD_CLOEXEC, 0));
        if (current.get() < 0) return make_error(ErrorKind::Io, std::string("cannot open a folder: ") + std::strerror(errno));
        size_t start = 0;
        while (start < relative.size()) {
            size_t end = relative.find('/', start);
            if (end == std::string::npos) end = relative.size();
            const std::string segment = relative.substr(start, end - start);
            if (::mkdirat(current.get(), segment.c_str(), 0777) != 0 && errno != EEXIST)
                return make_error(ErrorKind::Io, "cannot create folder " + relative + ": " + std::strerror(errno));
            Descriptor next(::openat(current.get(), segment.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (next.get() < 0)
                return make_error(ErrorKind::Io, "cannot enter folder " + relative + " (a link or a file is in the way): " +
                                                     std::strerror(errno));
            current = std::move(next);
            start = end + 1;
        }
        last_ = std::move(current);
        last_path_ = relative;
        return last_.get();
    }

private:
    Descriptor root_;
    Descriptor last_;
    std::string last_path_;
};

base::Status write_all(int fd, const uint8_t* data, size_t size, const std::string& name) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            const char* hint = (error == ENOSPC || error == EFBIG || error == EDQUOT) ? " (the disk is full)" : "";
            return make_error(ErrorKind::Io, "cannot write " + name + ": " + std::strerror(error) + hint);
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return base::Status::success();
}

base::Error file_error(zip_file_t* file, const std::string& name) {
    zip_error_t* error = zip_file_get_error(file);
    const bool checksum = zip_error_code_zip(error) == ZIP_ER_CRC;
    return make_error(ErrorKind::Malformed, std::string(checksum ? "checksum error in " : "cannot unpack ") + name +
                                                ": " + zip_error_strerror(error));
}

// A file entry's bytes on their way to its name: written under a temporary
// name at the top of the destination, locked while written, then renamed
// into its folder. Removed unless placed.
class PendingFile {
public:
    PendingFile(int root, const Entry& entry)
        : root_(root), entry_(entry), temporary_(std::string(kTemporaryPrefix) + std::to_string(entry.index)) {}
    ~PendingFile() {
        if (!created_) return;
        out_.reset();
        ::unlinkat(root_, temporary_.c_str(), 0);
    }
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    base::Status create() {
        constexpr int kCreate = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
        out_ = Descriptor(::openat(root_, temporary_.c_str(), kCreate, 0666));
        if (out_.get() < 0 && errno == EEXIST) {
            // A leftover of an earlier extraction under this name goes first.
            ::unlinkat(root_, temporary_.c_str(), 0);
            out_ = Descriptor(::openat(root_, temporary_.c_str(), kCreate, 0666));
        }
        if (out_.get() < 0) return make_error(ErrorKind::Io, "cannot create " + entry_.path + ": " + std::strerror(errno));
        created_ = true;
        ::flock(out_.get(), LOCK_EX | LOCK_NB);
        return base::Status::success();
    }

    base::Status write(const uint8_t* data, size_t size) { return write_all(out_.get(), data, size, entry_.path); }

    // Closes the file and gives it its name in `folder`.
    base::Status place(int folder) {
        if (::close(out_.release()) != 0)
            return make_error(ErrorKind::Io, "cannot write " + entry_.path + ": " + std::strerror(errno));
        const size_t slash = entry_.path.find_last_of('/');
        const std::string leaf = slash == std::string::npos ? entry_.path : entry_.path.substr(slash + 1);
        if (::renameat(root_, temporary_.c_str(), folder, leaf.c_str()) != 0)
            return make_error(ErrorKind::Io, "cannot place " + entry_.path + ": " + std::strerror(errno));
        created_ = false;
        return base::Status::success();
    }

private:
    int root_;
    const Entry& entry_;
    std::string temporary_;
    Descriptor out_;
    bool created_ = false;
};

// What each extracting thread keeps from one file to the next.
struct WorkerBuffers {
    std::vector<uint8_t> chunk = std::vector<uint8_t>(kChunkBytes);
    ByteBuffer compressed;
    ByteBuffer inflated;
    WholeInflater inflater;
};

base::Error checksum_error(const Entry& entry) {
    return make_error(ErrorKind::Malformed, "checksum error in " + entry.path + ": its data do not match the archive's checksum");
}

// Streamed entries: chunks from libzip, inflated and checked by it, go
// straight to the file; a stop request is looked at between chunks.
base::Status write_in_chunks(zip_t* archive, const Entry& entry, PendingFile& out, std::vector<uint8_t>& buffer,
                             ExtractionProgress& progress, const std::stop_token& stop) {
    zip_file_t* file = zip_fopen_index(archive, entry.index, 0);
    if (file == nullptr) {
        zip_error_t* error = zip_get_error(archive);
        return make_error(ErrorKind::Malformed, "cannot unpack " + entry.path + ": " + zip_error_strerror(error));
    }
    uint64_t written = 0;
    for (;;) {
        if (stop.stop_requested()) {
            zip_fclose(file);
            return make_error(ErrorKind::Cancelled, "extraction stopped");
        }
        const zip_int64_t got = zip_fread(file, buffer.data(), buffer.size());
        if (got < 0) {
            base::Error error = file_error(file, entry.path);
            zip_fclose(file);
            return error;
        }
        if (got == 0) break;
        written += static_cast<uint64_t>(got);
        if (written > entry.size) {
            zip_fclose(file);
            return make_error(ErrorKind::Malformed, entry.path + " unpacks to more than its declared size");
        }
        if (base::Status status = out.write(buffer.data(), static_cast<size_t>(got)); !status.ok()) {
            zip_fclose(file);
            return status;
        }
        progress.bytes_done.fetch_add(got, std::memory_order_relaxed);
    }
    const int closed = zip_fclose(file);
    if (closed != 0 || written != entry.size)
        return make_error(ErrorKind::Malformed, entry.path + " is damaged in the archive");
    return base::Status::success();
}

// Whole entries: the raw bytes in one read, inflated in one call into a
// buffer of the declared size and checked; only then is the file made and
// written in one piece, so a damaged entry never creates one.
base::Status write_whole(zip_t* archive, const Entry& entry, int root, int folder, WorkerBuffers& buffers,
                         ExtractionProgress& progress) {
    const size_t compressed_size = static_cast<size_t>(entry.compressed_size);
    const size_t size = static_cast<size_t>(entry.size);
    buffers.compressed.reserve(compressed_size);
    zip_file_t* file = zip_fopen_index(archive, entry.index, ZIP_FL_COMPRESSED);
    if (file == nullptr) {
        zip_error_t* error = zip_get_error(archive);
        return make_error(ErrorKind::Malformed, "cannot unpack " + entry.path + ": " + zip_error_strerror(error));
    }
    size_t read = 0;
    while (read < compressed_size) {
        const zip_int64_t got = zip_fread(file, buffers.compressed.data() + read, compressed_size - read);
        if (got < 0) {
            base::Error error = file_error(file, entry.path);
            zip_fclose(file);
            return error;
        }
        if (got == 0) break;
        read += static_cast<size_t>(got);
    }
    if (zip_fclose(file) != 0 || read != compressed_size)
        return make_error(ErrorKind::Malformed, entry.path + " is damaged in the archive");
    if (base::Status inflated = buffers.inflater.inflate(buffers.compressed.data(), compressed_size, size, buffers.inflated);
        !inflated.ok())
        return make_error(inflated.error().kind, entry.path + " " + inflated.error().reason);
    if (zip_crc32(0, buffers.inflated.data(), size) != entry.crc) return checksum_error(entry);

    PendingFile out(root, entry);
    if (base::Status created = out.create(); !created.ok()) return created;
    if (base::Status written = out.write(buffers.inflated.data(), size); !written.ok()) return written;
    progress.bytes_done.fetch_add(static_cast<int64_t>(size), std::memory_order_relaxed);
    return out.place(folder);
}

// One file entry, by its route; on any failure nothing stays under its
// temporary name or its own.
base::Status write_entry(zip_t* archive, const Entry& entry, int root, int folder, WorkerBuffers& buffers,
                         ExtractionProgress& progress, const std::stop_token& stop) {
    if (entry.route == Route::Whole) {
        if (base::Status written = write_whole(archive, entry, root, folder, buffers, progress); !written.ok())
            return written;
    } else {
        PendingFile out(root, entry);
        if (base::Status created = out.create(); !created.ok()) return created;
        if (base::Status written = write_in_chunks(archive, entry, out, buffers.chunk, progress, stop); !written.ok())
            return written;
        if (base::Status placed = out.place(folder); !placed.ok()) return placed;
    }
    progress.files_done.fetch_add(1, std::memory_order_release);
    return base::Status::success();
}

// Every file in whole blocks, an inode per file and folder (the folders the
// paths imply included), and the margin, against what the file system has.
base::Status check_free_space(const std::vector<Entry>& entries, const FreeSpace& space, const std::string& archive_path) {
    const uint64_t block = std::max<uint64_t>(space.block_bytes, 1);
    uint64_t blocks = 0;
    uint64_t files = 0;
    std::set<std::string> folders;
    for (const Entry& entry : entries) {
        const std::string own = entry.folder ? entry.path.substr(0, entry.path.size() - 1) : entry.path;
        for (size_t slash = own.find('/'); slash != std::string::npos; slash = own.find('/', slash + 1))
            folders.insert(own.substr(0, slash));
        if (entry.folder) {
            folders.insert(own);
            continue;
        }
        blocks += entry.size / block + (entry.size % block != 0 ? 1 : 0);
        ++files;
    }
    blocks += folders.size();  // a folder takes a block of its own
    const uint64_t inodes = files + folders.size();
    const uint64_t need_blocks = blocks + std::max(blocks / kMarginDivisor, kMinimumMarginBlocks);
    const uint64_t need_inodes = inodes + std::max(inodes / kMarginDivisor, kMinimumMarginInodes);
    if (space.free_blocks < need_blocks)
        return make_error(ErrorKind::Io, "not enough free space for " + archive_path + ": it needs " +
                                             std::to_string(need_blocks * block) + " bytes in blocks of " +
                                             std::to_string(block) + " with a margin, " +
                                             std::to_string(space.free_blocks * block) + " are free");
    if (space.inodes_limited && space.free_inodes < need_inodes)
        return make_error(ErrorKind::Io, "not enough free space for " + archive_path + ": it needs " +
                                             std::to_string(need_inodes) + " files and folders with a margin, " +
                                             std::to_string(space.free_inodes) + " more can be made");
    return base::Status::success();
}

// The sweep of a folder's leftover temporary files; see remove_extraction_leftovers.
base::Result<int> remove_leftovers_in(int folder) {
    Descriptor listing(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (listing.get() < 0) return make_error(ErrorKind::Io, std::string("cannot open a folder: ") + std::strerror(errno));
    DIR* directory = ::fdopendir(listing.get());
    if (directory == nullptr) return make_error(ErrorKind::Io, std::string("cannot list a folder: ") + std::strerror(errno));
    listing.release();  // the DIR owns it now
    std::vector<std::string> candidates;
    while (const dirent* item = ::readdir(directory)) {
        if (std::string_view(item->d_name).starts_with(kTemporaryPrefix)) candidates.emplace_back(item->d_name);
    }
    ::closedir(directory);
    int removed = 0;
    for (const std::string& name : candidates) {
        Descriptor file(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        // An extraction still writing holds the lock: its file stays.
        if (file.get() >= 0 && ::flock(file.get(), LOCK_EX | LOCK_NB) != 0) continue;
        if (::unlinkat(folder, name.c_str(), 0) == 0) ++removed;
    }
    return removed;
}

// Threads for an extraction: one for a small archive, where starting more
// costs more than it saves, else up to four, never more than the cores this
// process may run on.
size_t worker_count(const std::vector<Entry>& entries) {
    constexpr size_t kMaxWorkers = 4;
    constexpr size_t kFilesPerWorker = 4;
    constexpr uint64_t kMinParallelBytes = 1024 * 1024;
    size_t files = 0;
    uint64_t bytes = 0;
    for (const Entry& entry : entries) {
        files += entry.folder ? 0 : 1;
        bytes += entry.size;
    }
    if (bytes < kMinParallelBytes) return 1;
    size_t cores = 1;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) cores = static_cast<size_t>(std::max(CPU_COUNT(&allowed), 1));
    return std::max<size_t>(1, std::min({kMaxWorkers, cores, files / kFilesPerWorker}));
}

}  // namespace

std::optional<FreeSpace> system_free_space(const std::string& folder) {
    struct statvfs space {};
    if (::statvfs(folder.c_str(), &space) != 0) return std::nullopt;
    FreeSpace free;
    free.block_bytes = space.f_frsize != 0 ? space.f_frsize : space.f_bsize;
    free.free_blocks = space.f_bavail;
    free.free_inodes = space.f_favail;
    free.inodes_limited = space.f_files != 0;
    return free;
}

base::Result<int> remove_extraction_leftovers(const std::string& destination) {
    Descriptor folder(::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) {
        if (errno == ENOENT) return 0;
        return make_error(ErrorKind::Io, "cannot open " + destination + ": " + std::strerror(errno));
    }
    return remove_leftovers_in(folder.get());
}

base::Result<std::string> checked_entry_path(std::string_view name) {
    auto refuse = [&](const char* why) {
        return make_error(ErrorKind::InvalidArgument, "unsafe entry name " + shown(name) + ": " + why);
    };
    if (name.empty()) return refuse("empty");
    if (name.find('\0') != std::string_view::npos) return refuse("holds a NUL character");
    if (name.find('\\') != std::string_view::npos) return refuse("holds a backslash");
    if (name.front() == '/') return refuse("absolute");
    if (name.size() >= 2 && name[1] == ':' && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        return refuse("starts with a drive letter");
    if (name.size() > kMaxEntryPathBytes) return refuse("too long");
    const bool folder = name.back() == '/';
    std::string path;
    size_t start = 0;
    while (start < name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view segment = name.substr(start, end - start);
        start = end + 1;
        if (segment.empty() || segment == ".") continue;
        if (segment == "..") return refuse("climbs out with \"..\"");
        if (segment.size() > kMaxSegmentBytes) return refuse("a part of it is too long");
        if (!path.empty()) path += '/';
        path.append(segment);
    }
    if (path.empty()) return refuse("names no file");
    if (folder) path += '/';
    return path;
}

base::Result<int32_t> ZipExtractor::count_files(const std::string& archive_path) {
    base::Result<std::unique_ptr<Archive>> archive = open_archive(archive_path);
    if (!archive.ok()) return archive.error();
    const zip_int64_t count = zip_get_num_entries((*archive)->get(), 0);
    if (count < 0) return make_error(ErrorKind::Malformed, "cannot count the entries of " + archive_path);
    int64_t files = 0;
    for (zip_int64_t index = 0; index < count; ++index) {
        const char* name = zip_get_name((*archive)->get(), static_cast<zip_uint64_t>(index), 0);
        if (name == nullptr) return make_error(ErrorKind::Malformed, "entry " + std::to_string(index) + " has no name");
        const size_t length = std::strlen(name);
        if (length == 0 || name[length - 1] != '/') ++files;
    }
    if (files > std::numeric_limits<int32_t>::max())
        return make_error(ErrorKind::TooLarge, archive_path + " holds too many files");
    return static_cast<int32_t>(files);
}

base::Status ZipExtractor::extract(const std::string& archive_path, const std::string& destination,
                                   ExtractionProgress& progress, std::stop_token stop, const ArchiveLimits& limits) {
    base::Result<std::unique_ptr<Archive>> archive = open_archive(archive_path);
    if (!archive.ok()) return archive.error();
    base::Result<std::vector<Entry>> entries = checked_entries((*archive)->get(), archive_path, limits);
    if (!entries.ok()) return entries.error();

    std::string root = destination;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    if (base::Status made = create_directories(root); !made.ok()) return made;
    Descriptor root_folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root_folder.get() < 0) return make_error(ErrorKind::Io, "cannot open " + root + ": " + std::strerror(errno));
    const int root_fd = root_folder.get();
    if (base::Result<int> swept = remove_leftovers_in(root_fd); !swept.ok()) return swept.error();
    // After the sweep: a killed extraction's leftovers do not count against this one.
    if (free_space_) {
        if (std::optional<FreeSpace> space = free_space_(root)) {
            if (base::Status room = check_free_space(*entries, *space, archive_path); !room.ok()) return room;
        }
    }

    // A few threads take the entries in order, each with its own reader of
    // the archive and its own folder handles. Inflating and checking the
    // data is half the work and the kernel's writes most of the rest; both
    // spread over cores. After a failure no thread starts another entry, the
    // ones under way finish, and the failure reported is the first entry's
    // that failed, as one thread taking them in order would report it.
    const size_t workers = worker_count(*entries);
    std::vector<std::unique_ptr<Archive>> readers;
    readers.push_back(std::move(*archive));
    for (size_t i = 1; i < workers; ++i) {
        base::Result<std::unique_ptr<Archive>> reader = reopen_archive(*readers.front(), archive_path);
        if (!reader.ok()) break;  // fewer threads, not a failure
        readers.push_back(std::move(*reader));
    }
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex failure_lock;
    std::optional<std::pair<size_t, base::Error>> first_failure;
    auto note_failure = [&](size_t at, base::Error error) {
        std::lock_guard<std::mutex> lock(failure_lock);
        if (!first_failure || at < first_failure->first) first_failure.emplace(at, std::move(error));
        failed.store(true, std::memory_order_relaxed);
    };
    auto work = [&](Archive& reader) {
        Descriptor own_root(::fcntl(root_fd, F_DUPFD_CLOEXEC, 0));
        if (own_root.get() < 0) {
            note_failure(next.load(), make_error(ErrorKind::Io, std::string("cannot open a folder: ") + std::strerror(errno)));
            return;
        }
        const int top = own_root.get();
        FolderOpener folders(std::move(own_root));
        WorkerBuffers buffers;
        while (!failed.load(std::memory_order_relaxed)) {
            const size_t at = next.fetch_add(1, std::memory_order_relaxed);
            if (at >= entries->size()) return;
            const Entry& entry = (*entries)[at];
            if (stop.stop_requested()) return note_failure(at, make_error(ErrorKind::Cancelled, "extraction stopped"));
            const std::string own = entry.folder ? entry.path.substr(0, entry.path.size() - 1) : entry.path;
            const size_t slash = own.find_last_of('/');
            base::Result<int> folder =
                folders.open(entry.folder ? own : (slash == std::string::npos ? "" : own.substr(0, slash)));
            if (!folder.ok()) return note_failure(at, folder.error());
            if (entry.folder) continue;
            if (base::Status written = write_entry(reader.get(), entry, top, *folder, buffers, progress, stop);
                !written.ok())
                return note_failure(at, written.error());
        }
    };
    {
        std::vector<std::jthread> helpers;
        for (size_t i = 1; i < readers.size(); ++i) helpers.emplace_back([&, i] { work(*readers[i]); });
        work(*readers.front());
    }
    if (first_failure) return std::move(first_failure->second);
    return base::Status::success();
}

}  // namespace platform
