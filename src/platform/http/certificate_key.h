// Reading a DER X.509 certificate's subject public key, and hex text of bytes.
// For RSA the key is the PKCS#1 RSAPublicKey DER (270 bytes for 2048 bits).
// Nothing here validates a certificate; that is the TLS layer's work.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"

namespace platform {

// The bytes of the certificate's subjectPublicKey bit string: PKCS#1 for RSA,
// the encoded point for EC keys. Malformed input gives a Malformed error.
base::Result<std::vector<std::uint8_t>> subject_public_key(std::span<const std::uint8_t> certificate_der);

// "0A1B..." (upper case, two digits per byte).
std::string to_upper_hex(std::span<const std::uint8_t> bytes);

}  // namespace platform
