/*
 * Reads a zip's central directory from a file or a memory block and gives each entry's raw name,
 * sizes and byte range, unpacking nothing. scan looks for an end record in the archive's tail,
 * find_directory turns it into the directory's place, parse_entries reads the records and then the
 * local headers, and check_ranges_apart compares the resulting ranges. Reads go through a
 * BoundedReader, whose source is pread or memcpy. The numbers come from the archive itself, so
 * range checks subtract from a known bound where an addition could wrap.
 */
#include "platform/archive/zip_directory_scan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <numeric>

namespace platform {
namespace {

using base::ErrorKind;
using base::make_error;

// Record signatures, as they read little-endian.
constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr uint32_t kDirectoryEntrySignature = 0x02014b50;
constexpr uint32_t kEndRecordSignature = 0x06054b50;
constexpr uint32_t kZip64EndRecordSignature = 0x06064b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint16_t kZip64ExtraId = 0x0001;
// A 32-bit field holding this says "the real value is in the zip64 extra field".
constexpr uint32_t kZip64Marker32 = 0xffffffff;
constexpr uint16_t kZip64Marker16 = 0xffff;

constexpr size_t kEndRecordBytes = 22;  // end of central directory, without its comment
constexpr size_t kMaxCommentBytes = 65535;
constexpr size_t kZip64LocatorBytes = 20;
constexpr size_t kZip64EndRecordBytes = 56;
constexpr size_t kDirectoryEntryBytes = 46;  // fixed part of a central directory entry
constexpr size_t kLocalHeaderBytes = 30;     // fixed part of a local header

// These build the value byte by byte, so neither the host's byte order nor the pointer's alignment
// matters. The caller must have made sure that 2, 4 or 8 bytes are there.
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened before its shift: as a plain int, p[3] << 24 could run into the sign bit.
uint32_t le32(const uint8_t* p) { return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24); }
uint64_t le64(const uint8_t* p) { return uint64_t{le32(p)} | (uint64_t{le32(p + 4)} << 32); }

// Every read of the archive goes through here: a range past the end is
// refused with its reason before the source is asked.
class BoundedReader {
public:
    using Source = std::function<bool(uint64_t offset, size_t size, uint8_t* out)>;
    BoundedReader(uint64_t size, Source source) : size_(size), source_(std::move(source)) {}

    uint64_t size() const { return size_; }

    base::Status read(uint64_t offset, size_t length, uint8_t* out, const char* what) const {
        // Done in two steps because offset + length could wrap; once offset is known to be within
        // size_, the subtraction cannot. With size_ 100 and offset 90, length 10 passes and 11
        // fails. A zero-length read at offset 100 passes and never reaches the source.
        if (offset > size_ || length > size_ - offset)
            return make_error(ErrorKind::Malformed, std::string(what) + " at offset " + std::to_string(offset) +
                                                        " runs past the end of the archive (" + std::to_string(size_) +
                                                        " bytes)");
        if (length > 0 && !source_(offset, length, out))
            return make_error(ErrorKind::Io, std::string("cannot read the ") + what + " at offset " +
                                                 std::to_string(offset));
        return base::Status::success();
    }

private:
    uint64_t size_;
    Source source_;
};

// Once filled by find_directory, start + size is the position of the record that described the
// directory: the zip64 end record when there is one, else the plain end record.
struct Directory {
    uint64_t start = 0;    // where the central directory begins in the file
    uint64_t size = 0;
    uint64_t entries = 0;
    uint64_t shift = 0;    // bytes prepended to the archive: added to every stored offset
};

// The zip64 extra field of a directory entry replaces, in this order, the
// fields that hold the marker.
base::Status apply_zip64_extra(const uint8_t* extra, size_t length, bool need_uncompressed, bool need_compressed,
                               bool need_offset, ZipDirectoryEntry& entry, uint64_t& offset, size_t index) {
    // The extra data is a row of blocks, each with a 2-byte id, a 2-byte size and then its bytes.
    // The loop condition guarantees the 4 header bytes, so length - at - 4 cannot wrap; a block
    // that claims more than is left ends the walk.
    for (size_t at = 0; at + 4 <= length;) {
        const uint16_t id = le16(extra + at);
        const size_t size = le16(extra + at + 2);
        if (size > length - at - 4) break;
        if (id == kZip64ExtraId) {
            const uint8_t* field = extra + at + 4;
            size_t used = 0;
            auto take = [&](uint64_t& value) {
                if (used + 8 > size) return false;
                value = le64(field + used);
                used += 8;
                return true;
            };
            // The && keeps a field that is not needed from using up bytes: when only the offset
            // held the marker, it is read from byte 0 of the block, not from byte 16. The first
            // zip64 block decides, and later ones are not looked at.
            if ((need_uncompressed && !take(entry.uncompressed_size)) || (need_compressed && !take(entry.compressed_size)) ||
                (need_offset && !take(offset)))
                return make_error(ErrorKind::Malformed, "directory entry " + std::to_string(index) +
                                                            ": its zip64 field is too short");
            return base::Status::success();
        }
        at += 4 + size;
    }
    return make_error(ErrorKind::Malformed, "directory entry " + std::to_string(index) + ": zip64 sizes without a zip64 field");
}

// The directory's records, then each entry's local header for its range.
base::Result<std::vector<ZipDirectoryEntry>> parse_entries(const BoundedReader& reader, const Directory& directory,
                                                           const std::vector<uint8_t>& bytes) {
    std::vector<ZipDirectoryEntry> entries;
    size_t at = 0;
    for (uint64_t i = 0; i < directory.entries; ++i) {
        const std::string which = "directory entry " + std::to_string(i);
        // at grows only by totals already found to fit, so it never passes bytes.size() and the
        // subtraction cannot wrap.
        if (bytes.size() - at < kDirectoryEntryBytes)
            return make_error(ErrorKind::Malformed, which + " runs past the end of the directory");
        const uint8_t* record = &bytes[at];
        if (le32(record) != kDirectoryEntrySignature)
            return make_error(ErrorKind::Malformed, which + " has no directory entry signature");
        const size_t name_length = le16(record + 28);
        const size_t extra_length = le16(record + 30);
        const size_t comment_length = le16(record + 32);
        const size_t total = kDirectoryEntryBytes + name_length + extra_length + comment_length;
        // The fixed part had to fit before the three lengths could be read from it; now the whole
        // record must fit before the name and extra field are touched.
        if (bytes.size() - at < total) return make_error(ErrorKind::Malformed, which + " runs past the end of the directory");
        ZipDirectoryEntry entry;
        // The length is passed on, so a NUL inside the name is kept instead of cutting it short.
        entry.name.assign(reinterpret_cast<const char*>(record + kDirectoryEntryBytes), name_length);
        entry.compressed_size = le32(record + 20);
        entry.uncompressed_size = le32(record + 24);
        uint64_t offset = le32(record + 42);
        // The three flags are taken before apply_zip64_extra overwrites the values they are judged
        // by.
        const bool wide_uncompressed = entry.uncompressed_size == kZip64Marker32;
        const bool wide_compressed = entry.compressed_size == kZip64Marker32;
        const bool wide_offset = offset == kZip64Marker32;
        if (wide_uncompressed || wide_compressed || wide_offset) {
            if (base::Status wide = apply_zip64_extra(record + kDirectoryEntryBytes + name_length, extra_length,
                                                      wide_uncompressed, wide_compressed, wide_offset, entry, offset, i);
                !wide.ok())
                return wide.error();
        }
        if (offset > UINT64_MAX - directory.shift) return make_error(ErrorKind::Malformed, which + ": offset out of range");
        // data_start is where the local header begins, not the compressed bytes behind it, so the
        // range compared later covers the header too.
        entry.data_start = offset + directory.shift;
        entries.push_back(std::move(entry));
        at += total;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        ZipDirectoryEntry& entry = entries[i];
        uint8_t local[kLocalHeaderBytes];
        const std::string which = "the local header of entry " + std::to_string(i);
        if (base::Status read = reader.read(entry.data_start, sizeof local, local, which.c_str()); !read.ok())
            return read.error();
        if (le32(local) != kLocalHeaderSignature)
            return make_error(ErrorKind::Malformed, which + " has no local header signature at offset " +
                                                        std::to_string(entry.data_start));
        // The local header has name and extra lengths of its own, which may differ from the
        // directory's, so the range is known only after reading it. A 5-byte name, no extra field
        // and 100 compressed bytes at data_start 0 give a header of 35 and a data_end of 135.
        const uint64_t header = kLocalHeaderBytes + uint64_t{le16(local + 26)} + le16(local + 28);
        // The order matters: each test proves that the next subtraction cannot wrap. The
        // compressed size must fit in the archive, the header in what that leaves, and the start
        // in what both leave.
        if (entry.compressed_size > reader.size() || header > reader.size() - entry.compressed_size ||
            entry.data_start > reader.size() - header - entry.compressed_size)
            return make_error(ErrorKind::Malformed, "the data of entry " + std::to_string(i) +
                                                        " runs past the end of the archive");
        entry.data_end = entry.data_start + header + entry.compressed_size;
    }
    return entries;
}

// Entries whose bytes are shared unpack the same data many times over: a
// small archive then writes without bound. Every entry's range must stand
// alone and lie before the directory.
base::Status check_ranges_apart(const std::vector<ZipDirectoryEntry>& entries, const Directory& directory) {
    // Sorts indices rather than the entries, so the messages can name an entry by its place in the
    // directory and the caller's order stays as it was.
    std::vector<size_t> order(entries.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return entries[a].data_start < entries[b].data_start; });
    // With the ranges sorted by start, comparing neighbours is enough: if each one ends by the
    // start of the next, no two can overlap.
    for (size_t k = 0; k < order.size(); ++k) {
        const ZipDirectoryEntry& entry = entries[order[k]];
        if (entry.data_end > directory.start)
            return make_error(ErrorKind::Malformed, "the data of entry " + std::to_string(order[k]) +
                                                        " overlaps the archive's directory");
        // data_end is exclusive, so ranges 0 to 135 and 135 to 200 may touch. Two entries that
        // point at the same local header always fail here, since a range is at least 30 bytes
        // long.
        if (k > 0 && entries[order[k - 1]].data_end > entry.data_start)
            return make_error(ErrorKind::Malformed, "entries " + std::to_string(order[k - 1]) + " and " +
                                                        std::to_string(order[k]) + " share bytes " +
                                                        std::to_string(entry.data_start) + " to " +
                                                        std::to_string(entries[order[k - 1]].data_end) +
                                                        " of the archive (an overlap bomb)");
    }
    return base::Status::success();
}

// Finds the end record (possibly the zip64 one) that leads to the directory.
base::Result<Directory> find_directory(const BoundedReader& reader, const std::vector<uint8_t>& tail, uint64_t tail_start,
                                       size_t at) {
    // scan offers no position later than 22 bytes before the tail's end, so the fixed fields read
    // here are inside it.
    const uint8_t* end = &tail[at];
    Directory directory;
    directory.entries = le16(end + 10);
    directory.size = le32(end + 12);
    uint64_t stored_start = le32(end + 16);
    uint64_t record_position = tail_start + at;
    // A marker in one of the three fields is enough to switch to the zip64 record, and then all
    // three values are taken from there.
    const bool zip64 = directory.entries == kZip64Marker16 || directory.size == kZip64Marker32 ||
                       stored_start == kZip64Marker32;
    if (zip64) {
        // The locator has no pointer to it; it is expected in the 20 bytes right before the end
        // record.
        if (record_position < kZip64LocatorBytes)
            return make_error(ErrorKind::Malformed, "no room for a zip64 locator before the end record");
        uint8_t locator[kZip64LocatorBytes];
        if (base::Status read = reader.read(record_position - kZip64LocatorBytes, sizeof locator, locator, "zip64 locator");
            !read.ok())
            return read.error();
        if (le32(locator) != kZip64LocatorSignature) return make_error(ErrorKind::Malformed, "no zip64 locator signature");
        const uint64_t record64 = le64(locator + 8);
        uint8_t end64[kZip64EndRecordBytes];
        if (base::Status read = reader.read(record64, sizeof end64, end64, "zip64 end record"); !read.ok())
            return read.error();
        if (le32(end64) != kZip64EndRecordSignature) return make_error(ErrorKind::Malformed, "no zip64 end record signature");
        directory.entries = le64(end64 + 32);
        directory.size = le64(end64 + 40);
        stored_start = le64(end64 + 48);
        // From here the directory is measured back from the zip64 record, because that record, not
        // the plain end record, follows the directory.
        record_position = record64;
    }
    // Keeps the subtraction that gives directory.start from wrapping.
    if (directory.size > record_position)
        return make_error(ErrorKind::Malformed, "the directory would start before the archive");
    // Must come before scan allocates a buffer of this size.
    if (directory.size > kMaxCentralDirectoryBytes)
        return make_error(ErrorKind::TooLarge,
                          "the archive's directory is above " + std::to_string(kMaxCentralDirectoryBytes) + " bytes");
    // A record takes at least 46 bytes, so a directory of 460 bytes can hold 10 entries at most.
    // Dividing the size avoids multiplying a 64-bit count, which could overflow.
    if (directory.entries > directory.size / kDirectoryEntryBytes)
        return make_error(ErrorKind::Malformed, "the directory is too small for its entry count");
    // Measured back from the end record, so data prepended to the archive
    // does not shift it; the entries' offsets move by the same amount.
    directory.start = record_position - directory.size;
    if (stored_start > directory.start) return make_error(ErrorKind::Malformed, "the directory's offset is past its place");
    // With 100 bytes prepended, an end record at 1100, a directory size of 200 and a stored start
    // of 800, the directory starts at 900 and the shift is 100; an entry stored at offset 0 is
    // then looked for at 100.
    directory.shift = directory.start - stored_start;
    return directory;
}

base::Result<std::vector<ZipDirectoryEntry>> scan(const BoundedReader& reader) {
    const uint64_t file_size = reader.size();
    // Also keeps tail_size - kEndRecordBytes below from wrapping.
    if (file_size < kEndRecordBytes) return make_error(ErrorKind::Malformed, "archive too short for a zip directory");
    // The longest possible end record is 22 + 65535 = 65557 bytes, so its signature cannot lie
    // further back than this.
    const size_t tail_size = static_cast<size_t>(std::min<uint64_t>(file_size, kEndRecordBytes + kMaxCommentBytes));
    const uint64_t tail_start = file_size - tail_size;
    std::vector<uint8_t> tail(tail_size);
    if (base::Status read = reader.read(tail_start, tail_size, tail.data(), "archive's end"); !read.ok())
        return read.error();

    // The end record may be followed by a comment that itself holds the
    // signature: try each candidate from the back until one leads to a
    // directory that parses. The reason of the last candidate tried is kept.
    std::string reason = "no end of directory signature";
    // Compares before it decrements, so the unsigned index visits 0 and stops without wrapping. A
    // tail of 22 bytes gives the single candidate 0.
    for (size_t at = tail_size - kEndRecordBytes + 1; at-- > 0;) {
        if (le32(&tail[at]) != kEndRecordSignature) continue;
        // A comment shorter than what is left is accepted, so bytes may follow the archive; only
        // one that claims more than is there rules the candidate out.
        if (le16(&tail[at] + 20) > tail_size - at - kEndRecordBytes) {
            reason = "the end record's comment runs past the end of the archive";
            continue;
        }
        base::Result<Directory> directory = find_directory(reader, tail, tail_start, at);
        if (!directory.ok()) {
            // An oversized directory ends the search and keeps its error kind; the other failures
            // only leave their reason and let an earlier candidate be tried.
            if (directory.error().kind == ErrorKind::TooLarge) return directory.error();
            reason = directory.error().reason;
            continue;
        }
        std::vector<uint8_t> bytes(static_cast<size_t>(directory->size));
        if (base::Status read = reader.read(directory->start, bytes.size(), bytes.data(), "central directory"); !read.ok()) {
            reason = read.error().reason;
            continue;
        }
        base::Result<std::vector<ZipDirectoryEntry>> entries = parse_entries(reader, *directory, bytes);
        if (!entries.ok()) {
            reason = entries.error().reason;
            continue;
        }
        // Shared bytes end the search as well: this directory has parsed, so the refusal stands
        // and no earlier end record is tried in its place.
        if (base::Status apart = check_ranges_apart(*entries, *directory); !apart.ok()) return apart.error();
        // An archive that is just an end record with zero counts gets here too and succeeds with
        // an empty list.
        return entries;
    }
    return make_error(ErrorKind::Malformed, "no readable zip directory: " + reason);
}

// Passes an error through unchanged; otherwise the names are moved out of the entries, which this
// function owns by value.
base::Result<std::vector<std::string>> names_of(base::Result<std::vector<ZipDirectoryEntry>> entries) {
    if (!entries.ok()) return entries.error();
    std::vector<std::string> names;
    names.reserve(entries->size());
    for (ZipDirectoryEntry& entry : *entries) names.push_back(std::move(entry.name));
    return names;
}

}  // namespace

base::Result<std::vector<ZipDirectoryEntry>> read_zip_directory(const std::string& archive_path) {
    const int fd = ::open(archive_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const ErrorKind kind = errno == ENOENT ? ErrorKind::NotFound : ErrorKind::Io;
        return make_error(kind, "cannot open " + archive_path + ": " + std::strerror(errno));
    }
    struct stat info {};
    // The bounds checks rest on st_size, which gives the content's length for a regular file but
    // not for a pipe or a device. st_mode is read only when fstat succeeded.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return make_error(ErrorKind::InvalidArgument, "not a regular file: " + archive_path);
    }
    // The source keeps the bare descriptor, so the reader must not be used once fd is closed
    // below.
    BoundedReader reader(static_cast<uint64_t>(info.st_size), [fd](uint64_t offset, size_t size, uint8_t* out) {
        size_t done = 0;
        while (done < size) {
            // pread may give fewer bytes than asked, so the loop goes on from where it stopped and
            // retries after a signal. A return of 0 means the file has become shorter since fstat;
            // it counts as a failure, or the loop would never end.
            const ssize_t got = ::pread(fd, out + done, size - done, static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            done += static_cast<size_t>(got);
        }
        return true;
    });
    // The result holds copies of the names and plain numbers, so it outlives both the descriptor
    // and the directory buffer.
    base::Result<std::vector<ZipDirectoryEntry>> entries = scan(reader);
    ::close(fd);
    return entries;
}

// The block is only borrowed for the call. With size 0, data may be null: scan refuses anything
// under 22 bytes before it reads.
base::Result<std::vector<ZipDirectoryEntry>> read_zip_directory(const uint8_t* data, size_t size) {
    // The reader has checked the range against `size` already.
    BoundedReader reader(size, [data](uint64_t offset, size_t length, uint8_t* out) {
        std::memcpy(out, data + offset, length);
        return true;
    });
    return scan(reader);
}

// The names come in directory order just as stored, with duplicates and folder entries kept; a
// caller that turns them into paths has to check them first.
base::Result<std::vector<std::string>> read_raw_zip_names(const std::string& archive_path) {
    return names_of(read_zip_directory(archive_path));
}

base::Result<std::vector<std::string>> read_raw_zip_names(const uint8_t* data, size_t size) {
    return names_of(read_zip_directory(data, size));
}

}  // namespace platform
