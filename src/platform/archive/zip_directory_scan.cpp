#include "platform/archive/zip_directory_scan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

namespace platform {
namespace {

using base::ErrorKind;
using base::make_error;

constexpr size_t kEndRecordBytes = 22;           // end of central directory, without its comment
constexpr size_t kMaxCommentBytes = 65535;
constexpr size_t kZip64LocatorBytes = 20;
constexpr size_t kZip64EndRecordBytes = 56;
constexpr size_t kDirectoryEntryBytes = 46;      // fixed part of a central directory entry

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) { return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24); }
uint64_t le64(const uint8_t* p) { return uint64_t{le32(p)} | (uint64_t{le32(p + 4)} << 32); }

// Reads `size` bytes at `offset` of the archive into `out`; false when the
// range is outside the archive or the read fails.
using RangeReader = std::function<bool(uint64_t offset, size_t size, uint8_t* out)>;

struct Directory {
    uint64_t start = 0;  // where the central directory begins in the file
    uint64_t size = 0;
    uint64_t entries = 0;
};

// Parses the directory's bytes; false when they do not hold the announced
// number of entries.
bool parse_names(const std::vector<uint8_t>& bytes, uint64_t entries, std::vector<std::string>& names) {
    size_t at = 0;
    names.clear();
    for (uint64_t i = 0; i < entries; ++i) {
        if (bytes.size() - at < kDirectoryEntryBytes || le32(&bytes[at]) != 0x02014b50) return false;
        const size_t name_length = le16(&bytes[at + 28]);
        const size_t extra_length = le16(&bytes[at + 30]);
        const size_t comment_length = le16(&bytes[at + 32]);
        const size_t total = kDirectoryEntryBytes + name_length + extra_length + comment_length;
        if (bytes.size() - at < total) return false;
        names.emplace_back(reinterpret_cast<const char*>(&bytes[at + kDirectoryEntryBytes]), name_length);
        at += total;
    }
    return true;
}

base::Result<std::vector<std::string>> scan(uint64_t file_size, const RangeReader& read) {
    if (file_size < kEndRecordBytes) return make_error(ErrorKind::Malformed, "archive too short for a zip directory");
    const size_t tail_size = static_cast<size_t>(std::min<uint64_t>(file_size, kEndRecordBytes + kMaxCommentBytes));
    const uint64_t tail_start = file_size - tail_size;
    std::vector<uint8_t> tail(tail_size);
    if (!read(tail_start, tail_size, tail.data())) return make_error(ErrorKind::Io, "cannot read the archive's end");

    // The end record may be followed by a comment that itself holds the
    // signature: try each candidate from the back until one leads to a
    // directory that parses.
    for (size_t at = tail_size - kEndRecordBytes + 1; at-- > 0;) {
        const uint8_t* end = &tail[at];
        if (le32(end) != 0x06054b50) continue;
        if (le16(end + 20) > tail_size - at - kEndRecordBytes) continue;  // its comment must fit in the file
        Directory directory;
        directory.entries = le16(end + 10);
        directory.size = le32(end + 12);
        uint64_t record_position = tail_start + at;
        const bool zip64 = directory.entries == 0xffff || directory.size == 0xffffffff || le32(end + 16) == 0xffffffff;
        if (zip64) {
            if (record_position < kZip64LocatorBytes) continue;
            uint8_t locator[kZip64LocatorBytes];
            if (!read(record_position - kZip64LocatorBytes, sizeof locator, locator) || le32(locator) != 0x07064b50)
                continue;
            const uint64_t record64 = le64(locator + 8);
            uint8_t end64[kZip64EndRecordBytes];
            if (record64 > file_size || !read(record64, sizeof end64, end64) || le32(end64) != 0x06064b50) continue;
            directory.entries = le64(end64 + 32);
            directory.size = le64(end64 + 40);
            record_position = record64;
        }
        if (directory.size > record_position) continue;
        if (directory.size > kMaxCentralDirectoryBytes)
            return make_error(ErrorKind::TooLarge, "the archive's directory is above " +
                                                       std::to_string(kMaxCentralDirectoryBytes) + " bytes");
        if (directory.entries > directory.size / kDirectoryEntryBytes) continue;
        // Measured back from the end record, so data prepended to the archive
        // does not shift it.
        directory.start = record_position - directory.size;
        std::vector<uint8_t> bytes(static_cast<size_t>(directory.size));
        if (!bytes.empty() && !read(directory.start, bytes.size(), bytes.data())) continue;
        std::vector<std::string> names;
        if (parse_names(bytes, directory.entries, names)) return names;
    }
    return make_error(ErrorKind::Malformed, "no readable zip directory");
}

}  // namespace

base::Result<std::vector<std::string>> read_raw_zip_names(const std::string& archive_path) {
    const int fd = ::open(archive_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const ErrorKind kind = errno == ENOENT ? ErrorKind::NotFound : ErrorKind::Io;
        return make_error(kind, "cannot open " + archive_path + ": " + std::strerror(errno));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return make_error(ErrorKind::InvalidArgument, "not a regular file: " + archive_path);
    }
    auto read = [fd](uint64_t offset, size_t size, uint8_t* out) {
        size_t done = 0;
        while (done < size) {
            const ssize_t got = ::pread(fd, out + done, size - done, static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            done += static_cast<size_t>(got);
        }
        return true;
    };
    base::Result<std::vector<std::string>> names = scan(static_cast<uint64_t>(info.st_size), read);
    ::close(fd);
    return names;
}

base::Result<std::vector<std::string>> read_raw_zip_names(const uint8_t* data, size_t size) {
    auto read = [data, size](uint64_t offset, size_t length, uint8_t* out) {
        if (offset > size || length > size - offset) return false;
        std::memcpy(out, data + offset, length);
        return true;
    };
    return scan(size, read);
}

}  // namespace platform
