// The libcurl (OpenSSL) adapter of HttpClient: its options and its factory.
// Only curl_http_client.cpp sees libcurl and OpenSSL; callers get an HttpClient.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>

namespace platform {

class HttpClient;

struct CurlHttpClientOptions {
    // PEM file of trusted roots used instead of the system's (tests trust their
    // own server's certificate this way). Empty: the system store.
    std::filesystem::path ca_file{};
    // Where the system's trusted roots are expected when `ca_file` is empty.
    // Empty: the bundle libcurl was built to use. When that file is missing
    // (the Debian package "ca-certificates" is not installed), requests that
    // need the system's roots fail with a reason naming the package, and
    // requests whose certificate handler pins a key still work.
    std::filesystem::path system_ca_file{};
    // Receive buffer per download; larger buffers mean fewer writes.
    std::size_t download_buffer_bytes = std::size_t{512} << 10;
};

// The libcurl (OpenSSL) implementation.
std::unique_ptr<HttpClient> make_curl_http_client(CurlHttpClientOptions options = {});

}  // namespace platform
