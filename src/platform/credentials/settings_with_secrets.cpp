/*
 * Chains the two erasures behind delete_all, returning the first failure or else the status of the
 * wrapped settings.
 */
#include "platform/credentials/settings_with_secrets.h"

#include <cassert>
#include <utility>

namespace platform {

SettingsWithSecrets::SettingsWithSecrets(std::shared_ptr<Settings> settings, std::shared_ptr<CredentialStore> secrets)
    : settings_(std::move(settings)), secrets_(std::move(secrets)) {
    // Checks the members because the moves above have emptied the parameters.
    assert(settings_ && secrets_);
}

base::Status SettingsWithSecrets::delete_all() {
    if (base::Status erased = secrets_->erase_all(); !erased.ok()) return erased;
    return settings_->delete_all();
}

}  // namespace platform
