// Secrets in the desktop secret service (GNOME Keyring, KWallet...) through
// libsecret. Only offered when the session bus has the service; the encrypted
// file store covers headless machines.
#pragma once

#include "platform/credentials/credential_store.h"

namespace platform {

class SecretServiceCredentialStore : public CredentialStore {
public:
    // True when a session bus answers and the secret service owns its name or
    // can be started on it. Each bus call waits at most `timeout_ms`.
    static bool available(int timeout_ms = 1000);

    base::Status store(std::string_view name, std::string_view secret) override;
    base::Result<std::optional<std::string>> load(std::string_view name) const override;
    base::Status erase(std::string_view name) override;
    base::Status erase_all() override;
    std::string_view backend_name() const override { return "secret-service"; }
};

}  // namespace platform
