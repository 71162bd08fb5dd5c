// The per-request certificate check: the HTTP client hands the server's leaf
// certificate (DER X.509) to a handler during the TLS handshake, before any
// request byte is sent. It does not parse certificates itself (see certificate_key.h).
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

class CertificateHandler {
public:
    virtual ~CertificateHandler() = default;

    // true accepts the server, false ends the handshake and the request fails.
    // Called on the thread that pumps the client, once per new TLS connection of
    // the request (a redirect to another server calls it again).
    virtual bool ValidateCertificate(const std::vector<std::uint8_t>& certificateData) = 0;

    // The verdict of the standard validation (chain to a trusted root, validity
    // period, host name) for the certificate being checked. Only meaningful
    // inside ValidateCertificate; a handler that has nothing to add returns it.
    bool standard_validation_passed() const { return standard_validation_passed_; }

    // Set by the client just before ValidateCertificate.
    void set_standard_validation_passed(bool passed) { standard_validation_passed_ = passed; }

private:
    bool standard_validation_passed_ = false;
};

}  // namespace platform
