// Protected storage for secrets such as the remembered password: never kept in
// the clear on disk. This is the interface; open_credential_store picks the
// desktop secret service when one answers on the session bus and the
// encrypted file store otherwise. MemoryCredentialStore is the fake.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace platform {

class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    // Replaces any earlier secret of the same name.
    virtual base::Status store(std::string_view name, std::string_view secret) = 0;
    // nullopt when nothing is stored under the name. An error means the store
    // could not be read (tampered, unreadable), not that the name is unknown.
    virtual base::Result<std::optional<std::string>> load(std::string_view name) const = 0;
    // Removing a missing name is success.
    virtual base::Status erase(std::string_view name) = 0;
    // Every secret of this app; part of erasing every stored setting.
    virtual base::Status erase_all() = 0;

    virtual std::string_view backend_name() const = 0;  // "file", "secret-service", "memory"
};

// The secret service when the session bus offers one (asked with a bounded
// wait), else FileCredentialStore in `folder` (the settings folder).
base::Result<std::unique_ptr<CredentialStore>> open_credential_store(const std::string& folder);

}  // namespace platform
