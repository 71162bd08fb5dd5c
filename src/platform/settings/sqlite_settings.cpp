/*
 * Keeps typed key/value settings in one SQLite table and mirrors them in cache_. open() makes the
 * parent folder, checks that the file is ours, sets the journal and sync modes, creates the table
 * and has load() fill the cache. After that the getters answer from cache_, while a change goes to
 * the table first and reaches cache_ once SQLite has accepted it. mutex_ covers statement and
 * cache together, so the two change as a pair. Damage travels as a marked Malformed error, which
 * open_setting_aside_damaged() looks for before it renames anything.
 */
#include "platform/settings/sqlite_settings.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <set>

#include "base/log.h"
#include "platform/files/file_system.h"

namespace platform {
namespace {

using base::ErrorKind;
using base::make_error;

// The type column: how the value column is to be read back.
enum StoredType : int { kStoredInt = 0, kStoredFloat = 1, kStoredString = 2 };

// How a failure reads when SQLite found the file damaged, as opposed to a
// sound database that is not ours ("not a settings database").
constexpr std::string_view kDamaged = "damaged: ";

// Both tests count: a foreign database is Malformed too, but without the marker, and it must not
// be moved aside.
bool is_damage(const base::Error& error) {
    return error.kind == ErrorKind::Malformed && error.reason.find(kDamaged) != std::string::npos;
}

// Reads the connection's latest error, so call it before anything else runs on that handle. A
// failed write on a full disk reads: cannot write "volume" to settings /a/settings.sqlite3: disk
// full.
base::Error sqlite_error(sqlite3* database, std::string_view what, const std::string& path) {
    const int code = sqlite3_errcode(database);
    // NOTADB means the header is not SQLite's, CORRUPT that the pages do not fit together. Other
    // codes, such as a busy or full disk, count as Io and leave the file in place.
    const bool damaged = code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
    const ErrorKind kind = damaged ? ErrorKind::Malformed : ErrorKind::Io;
    // SQLite reports a full disk met while writing its journal as a plain
    // "disk I/O error"; the operating system's error tells the cause.
    const int system_error = sqlite3_system_errno(database);
    const bool full = code == SQLITE_FULL || system_error == ENOSPC || system_error == EDQUOT;
    const std::string detail = full ? std::string("disk full") : std::string(sqlite3_errmsg(database));
    return make_error(kind, std::string(what) + " " + path + ": " + (damaged ? std::string(kDamaged) : "") + detail);
}

// Owns one prepared statement. A failed prepare leaves it null, so test ok() before get(); the
// reason stays on the connection for sqlite_error(). It has to be gone before the connection
// closes, because sqlite3_close() refuses while statements are open.
class Statement {
public:
    Statement(sqlite3* database, const char* sql) {
        if (sqlite3_prepare_v2(database, sql, -1, &statement_, nullptr) != SQLITE_OK) statement_ = nullptr;
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return statement_; }
    bool ok() const { return statement_ != nullptr; }

private:
    sqlite3_stmt* statement_ = nullptr;
};

// For SQL whose rows do not matter: with no callback, sqlite3_exec() drops them.
base::Status execute(sqlite3* database, const char* sql, std::string_view what, const std::string& path) {
    if (sqlite3_exec(database, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return sqlite_error(database, what, path);
    return base::Status::success();
}

// Ours when it holds nothing yet or exactly the settings table with its
// columns. Only reads: a refused file is left as it was.
base::Status check_is_settings_database(sqlite3* database, const std::string& path) {
    // SQLite does not look at the content when it opens a file, so this first read is where a file
    // that is not SQLite shows up.
    Statement schema(database, "SELECT type, name FROM sqlite_master");
    if (!schema.ok()) return sqlite_error(database, "cannot open settings", path);
    bool has_table = false;
    for (;;) {
        const int step = sqlite3_step(schema.get());
        if (step == SQLITE_DONE) break;
        if (step != SQLITE_ROW) return sqlite_error(database, "cannot open settings", path);
        const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(schema.get(), 0));
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(schema.get(), 1));
        const std::string_view type_text = type != nullptr ? type : "";
        const std::string_view name_text = name != nullptr ? name : "";
        if (type_text == "table" && name_text == "settings") {
            has_table = true;
        } else if (!(type_text == "index" && name_text == "sqlite_autoindex_settings_1")) {
            // A file with a table called notes is refused with the words: holds the table "notes".
            return make_error(ErrorKind::Malformed, "not a settings database: " + path + " holds the " +
                                                        std::string(type_text) + " \"" + std::string(name_text) + "\"");
        }
    }
    // A new, empty file ends here; open() creates the table afterwards.
    if (!has_table) return base::Status::success();
    Statement columns(database, "SELECT name FROM pragma_table_info('settings')");
    if (!columns.ok()) return sqlite_error(database, "cannot open settings", path);
    std::set<std::string> names;
    while (sqlite3_step(columns.get()) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(columns.get(), 0));
        names.insert(name != nullptr ? name : "");
    }
    // Compared as sets, so the column order is free but a missing or additional column is refused.
    // Declared column types are not looked at.
    if (names != std::set<std::string>{"key", "type", "value"})
        return make_error(ErrorKind::Malformed, "not a settings database: the settings table of " + path +
                                                    " has other columns");
    return base::Status::success();
}

}  // namespace

SqliteSettings::SqliteSettings(sqlite3* database, std::string path) : database_(database), path_(std::move(path)) {}

// sqlite3_close() accepts null, which is what sqlite3_open_v2() leaves when it cannot allocate a
// handle.
SqliteSettings::~SqliteSettings() { sqlite3_close(database_); }

base::Result<std::unique_ptr<SqliteSettings>> SqliteSettings::open(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    // "/data/app/settings.sqlite3" needs "/data/app". A bare file name has no folder to make, and
    // for "/settings.sqlite3" the parent is the root.
    if (slash != std::string::npos && slash > 0) {
        if (base::Status made = create_directories(path.substr(0, slash)); !made.ok()) return made.error();
    }
    sqlite3* database = nullptr;
    // NOMUTEX leaves out SQLite's own lock on the connection, so two threads must not use it at
    // once; mutex_ sees to that after open().
    const int opened = sqlite3_open_v2(path.c_str(), &database,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // The object owns the handle from here on, also on failure.
    std::unique_ptr<SqliteSettings> settings(new SqliteSettings(database, path));
    // The message is built while settings still holds the handle; the return then closes it.
    if (opened != SQLITE_OK) return sqlite_error(database, "cannot open settings", path);
    // Another instance of the app may hold the file for a moment.
    sqlite3_busy_timeout(database, 2000);
    // SQLite falls back to reading when it may not write; every later write
    // would then fail, so the start fails instead.
    if (sqlite3_db_readonly(database, "main") == 1)
        return make_error(ErrorKind::Io, "settings " + path + " can only be read; the viewer needs to write it");
    if (base::Status ours = check_is_settings_database(database, path); !ours.ok()) return ours.error();
    {
        // When WAL is not possible SQLite keeps the old mode and returns its name as an ordinary
        // row, so success is judged by the text. The block finalizes the statement before the next
        // one runs.
        Statement journal(database, "PRAGMA journal_mode=WAL");
        if (!journal.ok() || sqlite3_step(journal.get()) != SQLITE_ROW)
            return sqlite_error(database, "cannot open settings", path);
        const unsigned char* mode = sqlite3_column_text(journal.get(), 0);
        if (mode == nullptr || std::string_view(reinterpret_cast<const char*>(mode)) != "wal")
            return make_error(ErrorKind::Io, "settings " + path + " cannot use a write-ahead journal");
    }
    // FULL syncs the journal at every commit: an acknowledged write survives a
    // power cut, not only a killed process.
    if (base::Status status = execute(database, "PRAGMA synchronous=FULL", "cannot open settings", path); !status.ok()) return status.error();
    // The value column has no declared type, so SQLite keeps each number or text in the form it
    // was bound. For a file that already has the table this does nothing.
    if (base::Status status = execute(database,
                                      "CREATE TABLE IF NOT EXISTS settings("
                                      "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)",
                                      "cannot open settings", path);
        !status.ok())
        return status.error();
    if (base::Status loaded = settings->load(); !loaded.ok()) return loaded.error();
    return settings;
}

// By the time open() returns its error the connection is closed, so the files can be renamed and
// the path opened again.
base::Result<SqliteSettings::Opened> SqliteSettings::open_setting_aside_damaged(const std::string& path,
                                                                                std::string_view stamp) {
    base::Result<std::unique_ptr<SqliteSettings>> first = open(path);
    if (first.ok()) return Opened{std::move(*first), {}};
    if (!is_damage(first.error())) return first.error();
    std::string aside = path + ".damaged-" + std::string(stamp);
    // Both names are tested because rename() replaces an existing target without a word. With
    // stamp S taken, the next try is ".damaged-S-2".
    for (int n = 2; path_exists(aside) || path_exists(aside + "-wal"); ++n) {
        if (n > 1000) return make_error(ErrorKind::Io, "no free name beside " + path + " to keep the damaged settings");
        aside = path + ".damaged-" + std::string(stamp) + "-" + std::to_string(n);
    }
    // The journal goes with the file: left behind, it would be replayed into
    // the fresh one.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const std::string from = path + suffix;
        // The companion files are often absent: SQLite removes them when the last connection
        // closes normally.
        if (!path_exists(from)) continue;
        if (std::rename(from.c_str(), (aside + suffix).c_str()) != 0)
            return make_error(ErrorKind::Io, "cannot move the damaged settings " + from + " aside: " +
                                                 std::strerror(errno));
    }
    base::Result<std::unique_ptr<SqliteSettings>> fresh = open(path);
    if (!fresh.ok()) return fresh.error();
    return Opened{std::move(*fresh), aside};
}

// Takes no lock: open() calls it before any other thread can have the object.
base::Status SqliteSettings::load() {
    Statement select(database_, "SELECT key, type, value FROM settings");
    if (!select.ok()) return sqlite_error(database_, "cannot read settings", path_);
    for (;;) {
        const int step = sqlite3_step(select.get());
        if (step == SQLITE_DONE) break;
        if (step != SQLITE_ROW) return sqlite_error(database_, "cannot read settings", path_);
        const unsigned char* key_text = sqlite3_column_text(select.get(), 0);
        // The byte count comes from SQLite, so a key containing a zero byte is kept whole.
        std::string key(reinterpret_cast<const char*>(key_text), sqlite3_column_bytes(select.get(), 0));
        const int type = sqlite3_column_int(select.get(), 1);
        if (type == kStoredInt) {
            const sqlite3_int64 value = sqlite3_column_int64(select.get(), 2);
            // 3000000000 is above 2147483647 and is skipped rather than wrapped to a negative
            // number. The row stays in the table, but the key is absent from the cache.
            if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
                base::log_warning("settings: ignoring out-of-range value of \"" + key + "\"");
                continue;
            }
            cache_.put(key, static_cast<int32_t>(value));
        } else if (type == kStoredFloat) {
            cache_.put(key, static_cast<float>(sqlite3_column_double(select.get(), 2)));
        } else if (type == kStoredString) {
            const unsigned char* text = sqlite3_column_text(select.get(), 2);
            std::string value = text == nullptr ? std::string()
                                                : std::string(reinterpret_cast<const char*>(text),
                                                              sqlite3_column_bytes(select.get(), 2));
            cache_.put(key, std::move(value));
        } else {
            base::log_warning("settings: ignoring \"" + key + "\" of unknown type");
        }
    }
    return base::Status::success();
}

bool SqliteSettings::has(std::string_view key) const {
    // store() holds this lock through its synced commit, so a read can wait for a write in
    // progress.
    std::lock_guard lock(mutex_);
    return cache_.has(key);
}

int32_t SqliteSettings::get_int(std::string_view key, int32_t fallback) const {
    std::lock_guard lock(mutex_);
    return cache_.get_int(key, fallback);
}

float SqliteSettings::get_float(std::string_view key, float fallback) const {
    std::lock_guard lock(mutex_);
    return cache_.get_float(key, fallback);
}

std::string SqliteSettings::get_string(std::string_view key, std::string_view fallback) const {
    std::lock_guard lock(mutex_);
    return cache_.get_string(key, fallback);
}

// The table is written before the cache: on any error the cache keeps the old value, in step with
// the disk.
base::Status SqliteSettings::store(std::string_view key, SettingValue value) {
    std::lock_guard lock(mutex_);
    // REPLACE drops the row with the same key, so a key may change type: an int stored over a
    // string leaves one row, of type 0.
    Statement insert(database_, "INSERT OR REPLACE INTO settings(key, type, value) VALUES(?1, ?2, ?3)");
    if (!insert.ok()) return sqlite_error(database_, "cannot write settings", path_);
    // The length is passed because a string_view need not end in a zero. TRANSIENT makes SQLite
    // take its own copy.
    sqlite3_bind_text(insert.get(), 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (const int32_t* number = std::get_if<int32_t>(&value)) {
        sqlite3_bind_int(insert.get(), 2, kStoredInt);
        sqlite3_bind_int64(insert.get(), 3, *number);
    } else if (const float* real = std::get_if<float>(&value)) {
        sqlite3_bind_int(insert.get(), 2, kStoredFloat);
        // Each finite float fits a double exactly, so load() narrows it back to the same value.
        sqlite3_bind_double(insert.get(), 3, static_cast<double>(*real));
    } else {
        const std::string& text = std::get<std::string>(value);
        sqlite3_bind_int(insert.get(), 2, kStoredString);
        // data() of an empty std::string is not null, so an empty setting is stored as empty text
        // and not as NULL.
        sqlite3_bind_text(insert.get(), 3, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    // No transaction is open, so this step also commits; DONE means the row is in the journal.
    if (sqlite3_step(insert.get()) != SQLITE_DONE)
        return sqlite_error(database_, "cannot write \"" + std::string(key) + "\" to settings", path_);
    cache_.put(key, std::move(value));
    return base::Status::success();
}

base::Status SqliteSettings::set_int(std::string_view key, int32_t value) { return store(key, value); }
base::Status SqliteSettings::set_float(std::string_view key, float value) { return store(key, value); }
base::Status SqliteSettings::set_string(std::string_view key, std::string_view value) {
    return store(key, std::string(value));
}

// Deleting a key that is not there matches no row and still succeeds.
base::Status SqliteSettings::delete_key(std::string_view key) {
    std::lock_guard lock(mutex_);
    Statement remove(database_, "DELETE FROM settings WHERE key = ?1");
    if (!remove.ok()) return sqlite_error(database_, "cannot write settings", path_);
    sqlite3_bind_text(remove.get(), 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(remove.get()) != SQLITE_DONE)
        return sqlite_error(database_, "cannot delete \"" + std::string(key) + "\" from settings", path_);
    cache_.erase(key);
    return base::Status::success();
}

base::Status SqliteSettings::delete_all() {
    std::lock_guard lock(mutex_);
    // The cache is cleared after the table, so a failed delete loses nothing in memory.
    if (base::Status status = execute(database_, "DELETE FROM settings", "cannot clear settings", path_); !status.ok()) return status;
    cache_.clear();
    return base::Status::success();
}

}  // namespace platform
