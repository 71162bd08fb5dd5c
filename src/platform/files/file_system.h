// Reading, writing and listing files and folders on the local disk. Writes are
// atomic (a crash leaves the old file or the new one). Deleting things lives in
// DataFolder, which confines it below the data folder; nothing here deletes
// anything but its own temporary files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace platform {

// Reads are bounded: a file above the limit is refused before it is read.
inline constexpr uint64_t kDefaultReadLimit = uint64_t{512} * 1024 * 1024;

bool path_exists(const std::string& path);       // a file or a folder (a link counts by its target)
bool directory_exists(const std::string& path);  // a folder
bool file_exists(const std::string& path);       // a regular file

base::Result<uint64_t> file_size(const std::string& path);  // regular files only

// The whole of a regular file. Not a folder, not a device, not above `limit`.
base::Result<std::vector<uint8_t>> read_bytes(const std::string& path, uint64_t limit = kDefaultReadLimit);
// The file's bytes as text, unchanged: no transcoding, a byte-order mark stays.
base::Result<std::string> read_text(const std::string& path, uint64_t limit = kDefaultReadLimit);
// A regular file streamed to `sink` in chunks of at most `chunk_bytes`, in
// order, so that memory does not grow with the file. A file above `limit` is
// refused (TooLarge) before anything is read, and one that grows past it
// while it is read fails the same way. `sink` returns false to stop early
// (the read then succeeds). An empty file makes no call.
base::Status read_in_chunks(const std::string& path, uint64_t limit, size_t chunk_bytes,
                            const std::function<bool(const uint8_t* data, size_t size)>& sink);

// The pull form of read_in_chunks, for a reader that asks for bytes as it
// goes (a parser with an input callback): the same checks, the file opened
// by open() and closed with the object.
class FileReader {
public:
    // A regular file not above `limit` (TooLarge otherwise, before anything is read).
    static base::Result<FileReader> open(const std::string& path, uint64_t limit);
    FileReader(FileReader&& other) noexcept;
    FileReader& operator=(FileReader&& other) noexcept;
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;
    ~FileReader();

    // Up to `size` bytes into `data`, in order: 0 at the end of the file;
    // TooLarge once the file has grown past the limit while it was read.
    base::Result<size_t> read(uint8_t* data, size_t size);

private:
    FileReader(int fd, std::string path, uint64_t limit) : fd_(fd), path_(std::move(path)), limit_(limit) {}
    int fd_ = -1;
    std::string path_;
    uint64_t limit_ = 0;
    uint64_t total_ = 0;
};

// What an atomic write must outlast. Either way a killed or crashed process
// leaves the old file or the new one: the rename is atomic in the kernel, which
// holds the written bytes. Flushed also outlasts a power loss or a kernel
// crash, at the price of flushing the file and its folder to the disk on the
// calling thread (milliseconds on flash storage). Unflushed leaves that to the
// kernel's write-back: a power loss soon after the write may leave the old
// file or, on some file systems, an empty one.
enum class Durability { Flushed, Unflushed };

// Writes through a temporary file in the same folder, flushed to disk unless
// `durability` says otherwise, then renamed over `path`. The folder must
// exist. On failure the old file (if any) is untouched and no temporary file
// is left behind.
// `mode` is the new file's permission bits before the umask: 0666 for an
// ordinary file, 0600 for one only its owner may read.
inline constexpr unsigned kOrdinaryFileMode = 0666;
inline constexpr unsigned kPrivateFileMode = 0600;
base::Status write_bytes_atomic(const std::string& path, const void* data, size_t size,
                                unsigned mode = kOrdinaryFileMode, Durability durability = Durability::Flushed);
base::Status write_bytes_atomic(const std::string& path, const std::vector<uint8_t>& bytes,
                                unsigned mode = kOrdinaryFileMode, Durability durability = Durability::Flushed);
base::Status write_text_atomic(const std::string& path, std::string_view text,
                               Durability durability = Durability::Flushed);

// Removes what a killed write_bytes_atomic left: files named as its
// temporaries ("<name>.tmp-<pid>-<n>-<r>") in `folder` and, when `recursive`,
// in every folder below it (links are never followed). A temporary a running
// write still holds stays. The number removed.
base::Result<int> remove_interrupted_writes(const std::string& folder, bool recursive);

// An exclusive advisory lock (flock) on an existing regular file, held while
// the object lives, telling other processes the file is in use. The lock is
// on the file itself: a file renamed over its name is not held.
class FileLock {
public:
    FileLock() = default;
    // Without waiting: a file another holder has is Io ("in use"), a missing
    // one NotFound. A link is refused, never followed.
    static base::Result<FileLock> try_lock(const std::string& path);
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

    bool held() const { return fd_ >= 0; }
    void release();

private:
    explicit FileLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// True while some open file description (this process's or another's) holds
// a FileLock or a running write's lock on the file at `path`.
bool file_lock_held(const std::string& path);

// Creates the folder and any missing parents; an existing folder is success.
base::Status create_directories(const std::string& path);

enum class EntryKind { File, Directory, Other };

struct FolderEntry {
    std::string name;                  // the entry's own name, no folder part
    EntryKind kind = EntryKind::Other;  // links are reported as Other, never followed
};

// The entries of a folder sorted by name (byte order), so "the first file
// found" is the same on every run and every machine.
base::Result<std::vector<FolderEntry>> list_folder(const std::string& path);

}  // namespace platform
