/*
 * Keeps secrets as plain strings in a map, with one mutex held for the whole of each operation, so
 * calls from several threads run one after another. The operations here report success in every
 * case.
 */
#include "platform/credentials/memory_credential_store.h"

namespace platform {

base::Status MemoryCredentialStore::store(std::string_view name, std::string_view secret) {
    std::lock_guard lock(mutex_);
    secrets_.insert_or_assign(std::string(name), std::string(secret));
    return base::Status::success();
}

base::Result<std::optional<std::string>> MemoryCredentialStore::load(std::string_view name) const {
    std::lock_guard lock(mutex_);
    auto found = secrets_.find(name);
    // An unknown name is a successful result holding an empty optional, which keeps it distinct
    // from a stored empty secret.
    if (found == secrets_.end()) return std::optional<std::string>();
    return std::optional<std::string>(found->second);
}

base::Status MemoryCredentialStore::erase(std::string_view name) {
    std::lock_guard lock(mutex_);
    auto found = secrets_.find(name);
    if (found != secrets_.end()) secrets_.erase(found);
    return base::Status::success();
}

base::Status MemoryCredentialStore::erase_all() {
    std::lock_guard lock(mutex_);
    secrets_.clear();
    return base::Status::success();
}

}  // namespace platform
