// Key pinning for the API requests. The key check replaces chain, host-name
// and expiry checks (the pin is the leaf's own key); without pins the HTTP
// client's standard verdict stands.
#include "lobby/AcceptAllCertificatesSignedWithASpecificKeyPublicKey.h"

#include "base/log.h"
#include "base/text.h"
#include "platform/http/certificate_key.h"

namespace {

bool looks_like_hex_key(const std::string& pin) {
    if (pin.size() % 2 != 0) { return false; }
    for (char c : pin) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) { return false; }
    }
    return true;
}

}  // namespace

std::string AcceptAllCertificatesSignedWithASpecificKeyPublicKey::PUB_KEY(const platform::Settings& settings) {
    return settings.get_string(PUB_KEY_setting, "");
}

std::string AcceptAllCertificatesSignedWithASpecificKeyPublicKey::PUB_KEY_storage_server(const platform::Settings& settings) {
    return settings.get_string(PUB_KEY_storage_server_setting, "");
}

AcceptAllCertificatesSignedWithASpecificKeyPublicKey::AcceptAllCertificatesSignedWithASpecificKeyPublicKey(
    connectivity::CertificatePinSource source)
    : source_(std::move(source)) {}

bool AcceptAllCertificatesSignedWithASpecificKeyPublicKey::ValidateCertificate(
    const std::vector<std::uint8_t>& certificateData) {
    if (source_.settings && source_.settings->get_string("ignore_ssl") == "True") {
        base::log_warning("certificate checks are off (\"ignore_ssl\" is \"True\"): server accepted unchecked");
        return true;
    }

    std::vector<std::string> pins;
    for (const auto* reader : {&source_.public_ssl, &source_.public_ssl_storage}) {
        if (!*reader) { continue; }
        // Surrounding blanks dropped and hex digits compared in upper case, so
        // that a key pasted with a line break or in lower case still matches.
        const std::string raw = (*reader)();
        const std::string_view trimmed = base::trim_xml_blanks(raw);
        if (trimmed.empty() || trimmed == kNotNeeded) { continue; }
        std::string pin = base::to_upper_ascii(trimmed);
        if (!looks_like_hex_key(pin)) {
            base::log_warning("a configured server key is not hexadecimal text; no server can match it");
        }
        pins.push_back(std::move(pin));
    }
    if (pins.empty()) { return standard_validation_passed(); }

    auto key = platform::subject_public_key(certificateData);
    if (!key.ok()) {
        base::log_warning("server certificate refused: " + key.error().describe());
        return false;
    }
    const std::string presented = platform::to_upper_hex(*key);
    for (const std::string& pin : pins) {
        if (presented == pin) { return true; }
    }
    base::log_warning("server certificate refused: its public key matches no configured key");
    return false;
}
