// Zip archives of the demo (libzip): written from named byte strings, every
// entry deflated and stamped with one fixed time so the same entries give the
// same bytes; and read back whole, for the installed copy of a story. Only
// archives this tool wrote are read.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace demo {

struct ZipEntry {
    std::string name;  // "Scene/sky.png"; folders are implied by the names
    std::string bytes;
};

// An empty string when written, else the reason.
std::string write_zip(const std::string& path, const std::vector<ZipEntry>& entries);

// The file entries of the archive at `path` into `entries`; an empty string when read, else the reason.
std::string read_zip(const std::string& path, std::vector<ZipEntry>& entries);

}  // namespace demo
