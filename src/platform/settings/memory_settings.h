// The in-memory fake of Settings for tests of the components that use stored
// settings: same typing rules, nothing on disk. Can be told to fail writes.
#pragma once

#include <mutex>

#include "platform/settings/setting_values.h"
#include "platform/settings/settings.h"

namespace platform {

class MemorySettings : public Settings {
public:
    bool has(std::string_view key) const override;
    int32_t get_int(std::string_view key, int32_t fallback = 0) const override;
    float get_float(std::string_view key, float fallback = 0.0f) const override;
    std::string get_string(std::string_view key, std::string_view fallback = {}) const override;
    base::Status set_int(std::string_view key, int32_t value) override;
    base::Status set_float(std::string_view key, float value) override;
    base::Status set_string(std::string_view key, std::string_view value) override;
    base::Status delete_key(std::string_view key) override;
    base::Status delete_all() override;

    // While set, every write fails with an Io error and changes nothing.
    void set_fail_writes(bool fail);
    size_t size() const;

private:
    base::Status store(std::string_view key, SettingValue value);

    mutable std::mutex mutex_;
    SettingValues values_;
    bool fail_writes_ = false;
};

}  // namespace platform
