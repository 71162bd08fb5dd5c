/*
 * Keeps typed settings in a map in memory and can be switched to refuse writes, so that a caller's
 * error path can be exercised. Reads go straight to the shared SettingValues, which holds the
 * typing rules, while the three setters funnel through store(). One mutex guards both the values
 * and the failure switch, and each public method takes it either itself or through store().
 */
#include "platform/settings/memory_settings.h"

namespace platform {

bool MemorySettings::has(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return values_.has(key);
}

int32_t MemorySettings::get_int(std::string_view key, int32_t fallback) const {
    std::lock_guard lock(mutex_);
    return values_.get_int(key, fallback);
}

float MemorySettings::get_float(std::string_view key, float fallback) const {
    std::lock_guard lock(mutex_);
    return values_.get_float(key, fallback);
}

std::string MemorySettings::get_string(std::string_view key, std::string_view fallback) const {
    std::lock_guard lock(mutex_);
    return values_.get_string(key, fallback);
}

// The switch is tested under the same lock as the write and before it, so a refused write leaves
// the old value in place. The setters must not hold the lock when they call this, since the mutex
// is not recursive.
base::Status MemorySettings::store(std::string_view key, SettingValue value) {
    std::lock_guard lock(mutex_);
    if (fail_writes_) return base::make_error(base::ErrorKind::Io, "settings write refused by the test");
    values_.put(key, std::move(value));
    return base::Status::success();
}

base::Status MemorySettings::set_int(std::string_view key, int32_t value) { return store(key, value); }
base::Status MemorySettings::set_float(std::string_view key, float value) { return store(key, value); }
base::Status MemorySettings::set_string(std::string_view key, std::string_view value) {
    return store(key, std::string(value));
}

base::Status MemorySettings::delete_key(std::string_view key) {
    std::lock_guard lock(mutex_);
    if (fail_writes_) return base::make_error(base::ErrorKind::Io, "settings write refused by the test");
    values_.erase(key);
    return base::Status::success();
}

base::Status MemorySettings::delete_all() {
    std::lock_guard lock(mutex_);
    if (fail_writes_) return base::make_error(base::ErrorKind::Io, "settings write refused by the test");
    values_.clear();
    return base::Status::success();
}

void MemorySettings::set_fail_writes(bool fail) {
    std::lock_guard lock(mutex_);
    fail_writes_ = fail;
}

size_t MemorySettings::size() const {
    std::lock_guard lock(mutex_);
    return values_.size();
}

}  // namespace platform
