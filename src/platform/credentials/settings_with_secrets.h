// Stored settings whose delete-all also erases the protected secrets: the
// remembered password lives in the credential store, not in the settings, but
// "erase every stored setting" must not leave it behind. Everything else is
// passed through unchanged.
#pragma once

#include <memory>

#include "platform/credentials/credential_store.h"
#include "platform/settings/settings.h"

namespace platform {

class SettingsWithSecrets final : public Settings {
public:
    SettingsWithSecrets(std::shared_ptr<Settings> settings, std::shared_ptr<CredentialStore> secrets);

    bool has(std::string_view key) const override { return settings_->has(key); }
    int32_t get_int(std::string_view key, int32_t fallback = 0) const override { return settings_->get_int(key, fallback); }
    float get_float(std::string_view key, float fallback = 0.0f) const override { return settings_->get_float(key, fallback); }
    std::string get_string(std::string_view key, std::string_view fallback = {}) const override {
        return settings_->get_string(key, fallback);
    }
    base::Status set_int(std::string_view key, int32_t value) override { return settings_->set_int(key, value); }
    base::Status set_float(std::string_view key, float value) override { return settings_->set_float(key, value); }
    base::Status set_string(std::string_view key, std::string_view value) override {
        return settings_->set_string(key, value);
    }
    base::Status delete_key(std::string_view key) override { return settings_->delete_key(key); }

    // Erases the secrets first: a failure there leaves the settings as they
    // were, so a retry finds both still in place rather than half erased.
    base::Status delete_all() override;

private:
    std::shared_ptr<Settings> settings_;
    std::shared_ptr<CredentialStore> secrets_;
};

}  // namespace platform
