/*
 * Picks the backend at the moment of the call and hands it over as the common interface; a file
 * store that cannot be opened is returned as an error.
 */
#include "platform/credentials/credential_store.h"

#include "base/log.h"
#include "platform/credentials/file_credential_store.h"
#include "platform/credentials/secret_service_credential_store.h"

namespace platform {

base::Result<std::unique_ptr<CredentialStore>> open_credential_store(const std::string& folder) {
    if (SecretServiceCredentialStore::available()) {
        base::log_debug("credentials: using the desktop secret service");
        return std::unique_ptr<CredentialStore>(new SecretServiceCredentialStore());
    }
    base::log_debug("credentials: no secret service on the session bus, using the encrypted file store");
    base::Result<std::unique_ptr<FileCredentialStore>> file = FileCredentialStore::open(folder);
    if (!file.ok()) return file.error();
    // Moves the store out of the Result, widening the pointer to the interface.
    return std::unique_ptr<CredentialStore>(std::move(*file));
}

}  // namespace platform
