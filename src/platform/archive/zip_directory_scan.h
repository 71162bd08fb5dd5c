// Reads the raw entry names of a zip archive's central directory. libzip hands
// names out as C strings, which hides a NUL byte inside a name; this scan sees
// the stored lengths. It only reads names; libzip does the extraction.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"

namespace platform {

// The central directory is read whole; above this it is refused.
inline constexpr uint64_t kMaxCentralDirectoryBytes = 64 * 1024 * 1024;

// The names as stored, NUL bytes included, in directory order.
base::Result<std::vector<std::string>> read_raw_zip_names(const std::string& archive_path);
// The same from an archive in memory (for tests and fuzzing).
base::Result<std::vector<std::string>> read_raw_zip_names(const uint8_t* data, size_t size);

}  // namespace platform
