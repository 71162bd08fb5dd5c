// Counting and extracting zip archives from outside (story archives over plain
// http): every entry name is checked before anything is written, links and
// special entries are refused, sizes and entry counts are capped, and a stop
// request is honoured between files and between write chunks. This is the
// interface with its progress record; ZipExtractor (zip_extractor.h) is the
// libzip adapter and FakeArchiveExtractor (fake_archive_extractor.h, in
// platform_archive_fake) the fake for tests of the extraction flow.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

#include "base/result.h"

namespace platform {

// What the destination's file system has left, as statvfs gives it.
struct FreeSpace {
    uint64_t block_bytes = 0;    // allocation unit: every file takes whole blocks
    uint64_t free_blocks = 0;    // blocks an unprivileged writer may still take
    uint64_t free_inodes = 0;    // files and folders that may still be made
    bool inodes_limited = true;  // false on file systems without a fixed inode count
};
// Asks about the file system holding `folder`; nullopt when it cannot say
// (the check is then skipped). Tests put a small file system in its place.
using FreeSpaceProbe = std::function<std::optional<FreeSpace>(const std::string& folder)>;
std::optional<FreeSpace> system_free_space(const std::string& folder);

struct ArchiveLimits {
    uint64_t max_total_bytes = uint64_t{8} * 1024 * 1024 * 1024;  // sum of the entries' uncompressed sizes
    uint64_t max_entries = 100000;                                   // files and folders together
    // Story media (JPEG, PNG, MP4, MP3) is compressed already, so an entry
    // that unpacks to more than this many times its compressed size, or an
    // archive to more than this many times its size on disk, is a bomb. Sizes
    // up to ratio_free_bytes are not judged (small texts compress well).
    // 0: no ratio check. The archive's size on disk cannot be claimed
    // falsely, and no entry writes more than its declared size.
    uint64_t max_expansion_ratio = 100;
    uint64_t ratio_free_bytes = uint64_t{4} * 1024 * 1024;
};

// Shared between the extraction's threads (the only writers) and any reader.
// Reset them before the extraction starts.
struct ExtractionProgress {
    std::atomic<int32_t> files_done{0};  // raised once a file is completely written under its name
    std::atomic<int64_t> bytes_done{0};  // uncompressed bytes written so far
};

class ArchiveExtractor {
public:
    virtual ~ArchiveExtractor() = default;

    // The entries that are not folders: what extract() will count in
    // files_done when it succeeds.
    virtual base::Result<int32_t> count_files(const std::string& archive_path) = 0;

    // Writes the archive's files below `destination` (created when missing);
    // returns once the extraction has ended (it may use threads of its own).
    // Fails as a whole, before writing anything, when any entry name is unsafe (absolute, drive letter, "..", backslash, NUL,
    // empty, or the name of the extractor's own temporary files), any entry
    // is a link or encrypted, or the limits (sizes, count, expansion ratio)
    // are exceeded.
    // The destination's file system must hold every file rounded up to whole
    // blocks, one inode per file and folder, and a margin; else nothing is
    // written (Io, "not enough free space").
    // A damaged archive, a checksum error or a full disk fail it part-way; a
    // stop request ends it with Cancelled. After a failure the files already
    // written stay (the caller removes the folder); nothing half-written
    // stays under an entry's name and nothing lands outside `destination`.
    // Files being written wait under temporary names at the top of
    // `destination`; a killed extraction's are removed by the next
    // extraction into it or by remove_extraction_leftovers.
    virtual base::Status extract(const std::string& archive_path, const std::string& destination,
                                 ExtractionProgress& progress, std::stop_token stop = {},
                                 const ArchiveLimits& limits = {}) = 0;
};

// Checks one entry name as stored in the archive and gives the relative path
// to write it to ("Scene/a.jpg"; a folder entry keeps its trailing '/').
// Empty and "." segments inside the name ("a//b", "a/./b") are dropped.
base::Result<std::string> checked_entry_path(std::string_view stored_name);

}  // namespace platform
