// Plain data of the HTTP client: what a request asks for and what a reply
// carries. No behaviour here; the client interface is in http_client.h.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class CertificateHandler;

// A header or a form field. Order is kept; names may repeat.
struct HttpField {
    std::string name;
    std::string value;
};

enum class HttpMethod { Get, Post };

struct HttpTimeouts {
    // Connection set-up (name look-up, TCP and TLS). Zero means the library default (300 s).
    std::chrono::milliseconds connect{10000};
    // Longest time without a single byte moving in either direction once the
    // request started; the transfer then fails as a time-out. Zero: no limit.
    std::chrono::milliseconds stall{30000};
    // Whole request, from start to the last byte. Zero: no limit (downloads of any size).
    std::chrono::milliseconds total{0};
};

struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    // http://, https:// or file:// address. Outside text inside it must already
    // be encoded (see url.h).
    std::string url;
    std::vector<HttpField> headers;
    // POST only: sent as application/x-www-form-urlencoded, each name and value encoded.
    std::vector<HttpField> form;
    // Decides on the server's leaf certificate during the TLS handshake. Null:
    // the standard chain and host-name validation alone decides.
    std::shared_ptr<CertificateHandler> certificate_handler;
    HttpTimeouts timeouts;
    // Replies kept in memory larger than this fail as TooLarge; downloads to a
    // file are not limited by it.
    std::size_t max_body_bytes = std::size_t{64} << 20;
};

// A reply as far as it was received. `status` is 0 when no HTTP reply arrived
// (and for file:// addresses, which have no status).
struct HttpReply {
    long status = 0;
    std::vector<HttpField> headers;  // as received, names as sent by the server
    std::string body;                // raw bytes; text replies are read from it as they are

    // First header of that name, compared without regard to ASCII case.
    std::optional<std::string_view> header(std::string_view name) const;
};

struct HttpProgress {
    std::uint64_t received = 0;           // body bytes so far
    std::optional<std::uint64_t> total;   // when the server announced a length
};

}  // namespace platform
