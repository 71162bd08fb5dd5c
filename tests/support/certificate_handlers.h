// Certificate handlers for tests that talk TLS to the test content server,
// whose certificate is self-signed: one that decides by a script and records
// what it was shown, and the accept-any form most tests need. Header only;
// links platform_http.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/http/certificate_handler.h"

namespace test_support {

class ScriptedCertificateHandler : public platform::CertificateHandler {
public:
    // decide(leaf DER, whether standard validation passed) -> accept.
    using Decide = std::function<bool(const std::vector<std::uint8_t>& der, bool standard)>;
    explicit ScriptedCertificateHandler(Decide decide, int* shared_calls = nullptr)
        : decide_(std::move(decide)), shared_calls_(shared_calls) {}

    bool ValidateCertificate(const std::vector<std::uint8_t>& certificateData) override {
        ++calls;
        if (shared_calls_) ++*shared_calls_;
        last_der = certificateData;
        last_standard = standard_validation_passed();
        return decide_(certificateData, standard_validation_passed());
    }

    int calls = 0;                   // checks this handler made
    std::vector<std::uint8_t> last_der;
    bool last_standard = false;

private:
    Decide decide_;
    int* shared_calls_;  // optional: a counter across handlers (one handler is made per request)
};

// Accepts any certificate the server shows (a self-signed one included),
// counting the checks into `*calls` when given.
inline std::shared_ptr<ScriptedCertificateHandler> accept_any_certificate(int* calls = nullptr) {
    return std::make_shared<ScriptedCertificateHandler>(
        [](const std::vector<std::uint8_t>& der, bool) { return !der.empty(); }, calls);
}

}  // namespace test_support
