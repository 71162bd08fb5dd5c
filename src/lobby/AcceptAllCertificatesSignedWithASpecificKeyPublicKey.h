// The certificate handler of the app's API requests: accepts a server whose
// leaf certificate carries one of the configured public keys, defers to the
// standard validation when no key is configured, and accepts anything while
// the technician option "ignore_ssl" is on. It does not choose which requests
// carry it; each requesting component attaches a new one per request.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/http/certificate_handler.h"
#include "platform/settings/settings.h"

namespace connectivity {

// Where the handler reads its inputs at each check. The sign-in component
// owns the two keys (UserLogin::public_ssl and ::public_ssl_storage) and fills
// these readers when it wires the lobby; "ignore_ssl" is a stored setting.
struct CertificatePinSource {
    std::shared_ptr<const platform::Settings> settings;  // null: "ignore_ssl" reads as not set
    std::function<std::string()> public_ssl;             // unset: no content server key
    std::function<std::string()> public_ssl_storage;     // unset: no storage server key
};

}  // namespace connectivity

class AcceptAllCertificatesSignedWithASpecificKeyPublicKey : public platform::CertificateHandler {
public:
    // The stored settings that hold the deployment's built-in keys of the
    // content and storage servers (540 upper-case hex characters each; empty
    // when the deployment sets none, which is the default). They are read
    // for whoever needs them; they are not pins by themselves.
    static constexpr const char* PUB_KEY_setting = "PUB_KEY";
    static constexpr const char* PUB_KEY_storage_server_setting = "PUB_KEY_storage_server";
    static std::string PUB_KEY(const platform::Settings& settings);
    static std::string PUB_KEY_storage_server(const platform::Settings& settings);

    // The value of a key field that means "this server needs no key".
    static constexpr const char* kNotNeeded = "Not Needed!";

    explicit AcceptAllCertificatesSignedWithASpecificKeyPublicKey(connectivity::CertificatePinSource source = {});

    // true accepts. See the class comment; the key compared is the leaf's
    // subject public key (PKCS#1 for RSA) as upper-case hex, equal in full to a pin.
    bool ValidateCertificate(const std::vector<std::uint8_t>& certificateData) override;

private:
    connectivity::CertificatePinSource source_;
};
