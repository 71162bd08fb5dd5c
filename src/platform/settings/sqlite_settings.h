// Stored settings in one SQLite file (WAL journal, every write synced before it
// returns, so a killed process or a power cut loses nothing that was
// acknowledged). Values are cached in memory; reads never touch the disk.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/settings/setting_values.h"
#include "platform/settings/settings.h"

struct sqlite3;

namespace platform {

inline constexpr std::string_view kSettingsFileName = "settings.sqlite3";

class SqliteSettings : public Settings {
public:
    // Opens or creates the file; missing parent folders are created. A file
    // that is not a settings database (not SQLite, or a database holding
    // anything but our table) is refused (Malformed) before anything in it
    // is changed. A file that can only be read is refused (Io) at once
    // rather than at the first write.
    static base::Result<std::unique_ptr<SqliteSettings>> open(const std::string& path);

    // open(), and when the file is damaged (not SQLite at all, or a database
    // whose pages are corrupt) it is moved aside, with its journal files, to
    // "<path>.damaged-<stamp>" (a number added when that is taken), kept for
    // the user, and a fresh file is opened in its place. A foreign database
    // and every other failure are refused as open() refuses them.
    struct Opened {
        std::unique_ptr<SqliteSettings> settings;
        std::string set_aside;  // where the damaged file went; empty when none was
    };
    static base::Result<Opened> open_setting_aside_damaged(const std::string& path, std::string_view stamp);
    ~SqliteSettings() override;
    SqliteSettings(const SqliteSettings&) = delete;
    SqliteSettings& operator=(const SqliteSettings&) = delete;

    bool has(std::string_view key) const override;
    int32_t get_int(std::string_view key, int32_t fallback = 0) const override;
    float get_float(std::string_view key, float fallback = 0.0f) const override;
    std::string get_string(std::string_view key, std::string_view fallback = {}) const override;
    base::Status set_int(std::string_view key, int32_t value) override;
    base::Status set_float(std::string_view key, float value) override;
    base::Status set_string(std::string_view key, std::string_view value) override;
    base::Status delete_key(std::string_view key) override;
    base::Status delete_all() override;

private:
    SqliteSettings(sqlite3* database, std::string path);
    base::Status load();
    base::Status store(std::string_view key, SettingValue value);

    sqlite3* database_;
    std::string path_;
    mutable std::mutex mutex_;
    SettingValues cache_;
};

}  // namespace platform
