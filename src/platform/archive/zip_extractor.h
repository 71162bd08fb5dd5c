// ZipExtractor: the libzip adapter of ArchiveExtractor. libzip stays inside
// zip_extractor.cpp; this header only names the class.
#pragma once

#include <cstdint>
#include <stop_token>
#include <string>
#include <utility>

#include "base/result.h"
#include "platform/archive/archive_extractor.h"

namespace platform {

class ZipExtractor : public ArchiveExtractor {
public:
    explicit ZipExtractor(FreeSpaceProbe free_space = &system_free_space) : free_space_(std::move(free_space)) {}
    base::Result<int32_t> count_files(const std::string& archive_path) override;
    base::Status extract(const std::string& archive_path, const std::string& destination,
                         ExtractionProgress& progress, std::stop_token stop = {},
                         const ArchiveLimits& limits = {}) override;

private:
    FreeSpaceProbe free_space_;
};

// Removes the temporary files a killed extraction left at the top of
// `destination` (never one an extraction still writes); returns how many.
// A missing folder has none.
base::Result<int> remove_extraction_leftovers(const std::string& destination);

}  // namespace platform
