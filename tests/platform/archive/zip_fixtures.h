// Zip archives made at test time with libzip, including the hostile kinds the
// extractor must refuse: names are stored exactly as given, Unix modes can
// mark an entry as a link, and a placeholder byte can be patched to NUL.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zip_fixtures {

struct FixtureEntry {
    FixtureEntry(std::string entry_name, std::string entry_content = {}, std::optional<uint32_t> mode = {},
                 bool compressed = true)
        : name(std::move(entry_name)), content(std::move(entry_content)), unix_mode(mode), compress(compressed) {}

    std::string name;
    std::string content;               // ignored for folders (names ending in '/')
    std::optional<uint32_t> unix_mode;  // e.g. S_IFLNK | 0777 for a link entry
    bool compress = true;
};

// Writes the archive; returns false when libzip refused to.
bool make_zip(const std::string& path, const std::vector<FixtureEntry>& entries);

// Replaces every byte `from` inside the archive's stored names with `to`
// (used to put a NUL into a name, which libzip cannot be asked to write).
bool patch_names(const std::string& path, const std::string& name, char from, char to);

}  // namespace zip_fixtures
