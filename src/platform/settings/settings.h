// Stored settings: typed key-value pairs (int, float, text) that survive
// restarts. This is the interface; SqliteSettings stores them on disk and
// MemorySettings is the fake for tests. Secrets do not belong here (see
// platform/credentials).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace platform {

enum class SettingType { Int, Float, String };

class Settings {
public:
    virtual ~Settings() = default;

    // True when the key holds a value of any type.
    virtual bool has(std::string_view key) const = 0;

    // The stored value, or `fallback` when the key is missing or holds a value
    // of another type (an int is not read as a float, nor the reverse).
    virtual int32_t get_int(std::string_view key, int32_t fallback = 0) const = 0;
    virtual float get_float(std::string_view key, float fallback = 0.0f) const = 0;
    virtual std::string get_string(std::string_view key, std::string_view fallback = {}) const = 0;

    // A set replaces any earlier value of the key, whatever its type, and is
    // durable when it returns successfully.
    virtual base::Status set_int(std::string_view key, int32_t value) = 0;
    virtual base::Status set_float(std::string_view key, float value) = 0;
    virtual base::Status set_string(std::string_view key, std::string_view value) = 0;

    // Removing a missing key is success.
    virtual base::Status delete_key(std::string_view key) = 0;
    virtual base::Status delete_all() = 0;
};

}  // namespace platform
