// libzip: entries added from memory in the given order, then closed once;
// reading takes every file entry in the archive's order.
#include "zip_archive.h"

#include <zip.h>

#include <cstdio>

namespace demo {

namespace {
constexpr time_t kStamp = 1798761600;  // 2027-01-01 00:00 UTC, the demo's one time
}

std::string write_zip(const std::string& path, const std::vector<ZipEntry>& entries) {
    std::remove(path.c_str());
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) return "cannot create " + path;
    for (const ZipEntry& entry : entries) {
        // libzip reads the bytes at zip_close; the entries outlive it.
        zip_source_t* source = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
        zip_int64_t index = source ? zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (source) zip_source_free(source);
            std::string reason = zip_strerror(archive);
            zip_discard(archive);
            return "cannot add " + entry.name + ": " + reason;
        }
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 6);
        zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), kStamp, 0);
    }
    if (zip_close(archive) != 0) {
        std::string reason = zip_strerror(archive);
        zip_discard(archive);
        return "cannot write " + path + ": " + reason;
    }
    return "";
}

std::string read_zip(const std::string& path, std::vector<ZipEntry>& entries) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr) return "cannot open " + path;
    std::string failed;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count && failed.empty(); ++i) {
        zip_stat_t stat;
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0) {
            failed = "cannot read entry " + std::to_string(i);
            break;
        }
        std::string name = stat.name;
        if (name.empty() || name.back() == '/') continue;
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        if (file == nullptr) {
            failed = "cannot open " + name;
            break;
        }
        std::string bytes(static_cast<std::size_t>(stat.size), '\0');
        if (zip_fread(file, bytes.data(), stat.size) != static_cast<zip_int64_t>(stat.size)) failed = "cannot read " + name;
        zip_fclose(file);
        entries.push_back({std::move(name), std::move(bytes)});
    }
    zip_discard(archive);
    return failed;
}

}  // namespace demo
