// ZipExtractor: the libzip adapter of ArchiveExtractor. libzip stays inside
// zip_extractor.cpp; this header only names the class.
#pragma once

#include <cstdint>
#include <stop_token>
#include <string>

#include "base/result.h"
#include "platform/archive/archive_extractor.h"

namespace platform {

class ZipExtractor : public ArchiveExtractor {
public:
    base::Result<int32_t> count_files(const std::string& archive_path) override;
    base::Status extract(const std::string& archive_path, const std::string& destination,
                         ExtractionProgress& progress, std::stop_token stop = {},
                         const ArchiveLimits& limits = {}) override;
};

}  // namespace platform
