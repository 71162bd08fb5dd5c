// OpenSSL adapter for certificate_key.h.
#include "platform/http/certificate_key.h"

#include <openssl/x509.h>

#include <limits>

namespace platform {

// Decodes the certificate with OpenSSL and copies its raw key bits into a vector the caller owns;
// the hex function is independent of this and keeps the byte order.
base::Result<std::vector<std::uint8_t>> subject_public_key(std::span<const std::uint8_t> certificate_der) {
    // d2i_X509 takes its length as a long, so a larger size would not survive the cast below.
    if (certificate_der.empty() || certificate_der.size() > static_cast<std::size_t>(std::numeric_limits<long>::max())) {
        return base::make_error(base::ErrorKind::Malformed, "certificate: empty or oversized DER");
    }
    const unsigned char* cursor = certificate_der.data();
    X509* certificate = d2i_X509(nullptr, &cursor, static_cast<long>(certificate_der.size()));
    if (certificate == nullptr) {
        return base::make_error(base::ErrorKind::Malformed, "certificate: not DER X.509");
    }
    std::vector<std::uint8_t> key;
    const ASN1_BIT_STRING* bits = X509_get0_pubkey_bitstr(certificate);
    if (bits != nullptr && bits->length > 0) {
        // The bits belong to the certificate, so they are copied before X509_free; length counts
        // bytes here.
        key.assign(bits->data, bits->data + bits->length);
    }
    X509_free(certificate);
    if (key.empty()) {
        return base::make_error(base::ErrorKind::Malformed, "certificate: no subject public key");
    }
    return key;
}

std::string to_upper_hex(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (std::uint8_t byte : bytes) {
        // High nibble first: 0x2F gives digits[2], then digits[15], so "2F".
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0F]);
    }
    return text;
}

}  // namespace platform
