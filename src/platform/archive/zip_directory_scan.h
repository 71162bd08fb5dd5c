// Reads a zip archive's central directory and the local header of every entry
// ourselves, through one reader that refuses to pass the end of the archive.
// libzip hands names out as C strings, which hides a NUL byte inside a name,
// and it does not look at where the entries' data lie; this scan sees the
// stored lengths and every entry's byte range, so archives whose entries share
// bytes (overlap bombs) are refused before anything is written. It only reads;
// libzip does the extraction.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"

namespace platform {

// The central directory is read whole; above this it is refused.
inline constexpr uint64_t kMaxCentralDirectoryBytes = 64 * 1024 * 1024;

// One entry as its central directory record and local header give it.
struct ZipDirectoryEntry {
    std::string name;               // as stored, NUL bytes included
    uint64_t compressed_size = 0;   // bytes of data in the archive
    uint64_t uncompressed_size = 0; // as declared
    uint64_t data_start = 0;        // file offset of its local header
    uint64_t data_end = 0;          // one past its data: header, name, extra field and compressed bytes
};

// The entries in directory order. Fails (Malformed, with the reason and the
// entry) when the directory cannot be read, an entry's local header is
// missing or runs past the end, or two entries' byte ranges overlap, or one
// overlaps the directory itself.
base::Result<std::vector<ZipDirectoryEntry>> read_zip_directory(const std::string& archive_path);
// The same from an archive in memory (for tests and fuzzing).
base::Result<std::vector<ZipDirectoryEntry>> read_zip_directory(const uint8_t* data, size_t size);

// Only the names, as stored, in directory order.
base::Result<std::vector<std::string>> read_raw_zip_names(const std::string& archive_path);
base::Result<std::vector<std::string>> read_raw_zip_names(const uint8_t* data, size_t size);

}  // namespace platform
