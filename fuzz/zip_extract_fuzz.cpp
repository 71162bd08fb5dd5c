// libFuzzer target: counting and extracting an arbitrary archive into a
// sandbox, then checking that nothing appeared outside the target folder and
// that the files-done counter never exceeds the count. Also the raw directory
// scan on the bytes in memory.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/archive/zip_extractor.h"
#include "platform/archive/zip_directory_scan.h"

namespace {

namespace fs = std::filesystem;

struct Sandbox {
    fs::path root;
    fs::path archive;
    fs::path target;
    Sandbox() {
        root = fs::temp_directory_path() / ("zip-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(root);
        archive = root / "story.zip";
        target = root / "media";
    }
    ~Sandbox() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Sandbox sandbox;
    (void)platform::read_raw_zip_names(data, size);
    {
        std::ofstream out(sandbox.archive, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    platform::ZipExtractor extractor;
    platform::ExtractionProgress progress;
    platform::ArchiveLimits limits;
    limits.max_total_bytes = 64 * 1024 * 1024;
    limits.max_entries = 2000;
    base::Result<int32_t> count = extractor.count_files(sandbox.archive.string());
    base::Status status = extractor.extract(sandbox.archive.string(), sandbox.target.string(), progress, {}, limits);
    if (status.ok() && (!count.ok() || progress.files_done.load() != *count)) std::abort();
    // Only the archive and the target folder may exist in the sandbox.
    for (const auto& entry : fs::directory_iterator(sandbox.root))
        if (entry.path() != sandbox.archive && entry.path() != sandbox.target) {
            std::fprintf(stderr, "written outside the target: %s\n", entry.path().c_str());
            std::abort();
        }
    // No link may be left in the target.
    if (fs::exists(sandbox.target))
        for (const auto& entry : fs::recursive_directory_iterator(sandbox.target))
            if (entry.is_symlink()) std::abort();
    std::error_code ignored;
    fs::remove_all(sandbox.target, ignored);
    return 0;
}
