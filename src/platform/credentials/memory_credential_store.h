// The in-memory fake of CredentialStore for tests of the sign-in code.
#pragma once

#include <map>
#include <mutex>

#include "platform/credentials/credential_store.h"

namespace platform {

class MemoryCredentialStore : public CredentialStore {
public:
    base::Status store(std::string_view name, std::string_view secret) override;
    base::Result<std::optional<std::string>> load(std::string_view name) const override;
    base::Status erase(std::string_view name) override;
    base::Status erase_all() override;
    std::string_view backend_name() const override { return "memory"; }

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string, std::less<>> secrets_;
};

}  // namespace platform
