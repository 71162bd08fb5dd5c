// Secrets in one file, encrypted and authenticated with AES-256-GCM under a
// per-installation key kept in its own file of mode 0600. Guards against a
// copied or backed-up data file and against tampering; not against someone
// who can read the owner's files (the secret service is for that).
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/credentials/credential_store.h"

namespace platform {

inline constexpr std::string_view kCredentialKeyFileName = "credentials.key";
inline constexpr std::string_view kCredentialFileName = "credentials.bin";

class FileCredentialStore : public CredentialStore {
public:
    // `folder` is created when missing. The key is made on the first store.
    static base::Result<std::unique_ptr<FileCredentialStore>> open(const std::string& folder);

    base::Status store(std::string_view name, std::string_view secret) override;
    base::Result<std::optional<std::string>> load(std::string_view name) const override;
    base::Status erase(std::string_view name) override;
    // Removes the secrets file and the key.
    base::Status erase_all() override;
    std::string_view backend_name() const override { return "file"; }

    std::string key_path() const;
    std::string secrets_path() const;

private:
    using Secrets = std::map<std::string, std::string, std::less<>>;
    explicit FileCredentialStore(std::string folder) : folder_(std::move(folder)) {}

    // The key, made when missing only if `create`.
    base::Result<std::vector<uint8_t>> key(bool create) const;
    base::Result<Secrets> read_secrets() const;
    base::Status write_secrets(const Secrets& secrets) const;

    std::string folder_;
    mutable std::mutex mutex_;
};

}  // namespace platform
