// The typed values behind every Settings implementation, in memory: one place
// for the typing rules (a key holds one value of one type; a read of another
// type gives the fallback), so the SQLite adapter and the fake cannot drift
// apart. Not thread-safe on its own; each owner locks around it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace platform {

using SettingValue = std::variant<int32_t, float, std::string>;

class SettingValues {
public:
    bool has(std::string_view key) const { return values_.find(key) != values_.end(); }

    int32_t get_int(std::string_view key, int32_t fallback) const { return get<int32_t>(key, fallback); }
    float get_float(std::string_view key, float fallback) const { return get<float>(key, fallback); }
    std::string get_string(std::string_view key, std::string_view fallback) const {
        return get<std::string>(key, std::string(fallback));
    }

    // Replaces any earlier value of the key, whatever its type.
    void put(std::string_view key, SettingValue value) { values_.insert_or_assign(std::string(key), std::move(value)); }
    void erase(std::string_view key) {
        auto found = values_.find(key);
        if (found != values_.end()) values_.erase(found);
    }
    void clear() { values_.clear(); }
    size_t size() const { return values_.size(); }

private:
    template <typename T>
    T get(std::string_view key, T fallback) const {
        auto found = values_.find(key);
        if (found == values_.end()) return fallback;
        const T* value = std::get_if<T>(&found->second);
        return value != nullptr ? *value : fallback;
    }

    std::map<std::string, SettingValue, std::less<>> values_;
};

}  // namespace platform
