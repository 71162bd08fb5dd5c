/*
 * Builds small zip archives with libzip and can then edit the finished file as raw bytes. make_zip
 * has to run first, because libzip writes the file only in zip_close and patch_names reads it back
 * from disk. Both report failure through their bool result.
 */
#include "platform/archive/zip_fixtures.h"

#include <zip.h>

#include <fstream>
#include <iterator>

namespace zip_fixtures {

bool make_zip(const std::string& path, const std::vector<FixtureEntry>& entries) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) return false;
    bool ok = true;
    for (const FixtureEntry& entry : entries) {
        zip_int64_t index = -1;
        if (!entry.name.empty() && entry.name.back() == '/') {
            index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_RAW);
        } else {
            // The final 0 leaves the buffer with the caller: libzip reads entry.content during
            // zip_close, so entries must stay unchanged until then.
            zip_source_t* source = zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
            index = source ? zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_RAW | ZIP_FL_OVERWRITE) : -1;
            // A successful zip_file_add takes over the source, so it is freed here only after a
            // failed add.
            if (index < 0 && source) zip_source_free(source);
        }
        if (index < 0) {
            ok = false;
            break;
        }
        if (!entry.compress) zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        // The Unix mode sits in the upper 16 bits: S_IFLNK | 0777 is 0xA1FF and becomes
        // 0xA1FF0000.
        if (entry.unix_mode)
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             *entry.unix_mode << 16);
    }
    if (!ok) {
        zip_discard(archive);
        return false;
    }
    return zip_close(archive) == 0;
}

bool patch_names(const std::string& path, const std::string& name, char from, char to) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::string patched = name;
    for (char& c : patched)
        if (c == from) c = to;
    size_t found = 0;
    for (size_t at = bytes.find(name); at != std::string::npos; at = bytes.find(name, at + 1)) {
        // The replacement has the same length, so offsets stored in the archive still hold.
        bytes.replace(at, name.size(), patched);
        ++found;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return found >= 2 && out.good();  // the local header and the directory
}

}  // namespace zip_fixtures
