// ContentServer: the C++ side of the local content server
// (server/content_server.py) for tests and benchmarks. It starts the server as
// a child process on 127.0.0.1, scripts its routes, and reads back what the
// server received. The server speaks the content server's API over a content
// folder (the demo content with Options::demo); scripted routes win over it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace test_support {

using FieldList = std::vector<std::pair<std::string, std::string>>;

// One request as the server received it.
struct RecordedRequest {
    std::string scheme;  // "http" or "https"
    std::string method;
    std::string path;    // without the query, not decoded
    std::string query;   // raw, without '?'
    FieldList query_fields;
    FieldList headers;
    std::string body;    // decoded as UTF-8 (invalid bytes replaced)
    FieldList form;      // parsed application/x-www-form-urlencoded body
    std::optional<int> route;  // index of the route that answered, in the order routes were set
    int connection = 0;

    std::optional<std::string> header(std::string_view name) const;  // name without regard to case
    std::optional<std::string> form_value(std::string_view name) const;
    std::optional<std::string> query_value(std::string_view name) const;
};

// One TLS connection of the https listener. `requests` == 0 means no HTTP
// request arrived on it (for example a client that refused the certificate).
struct TlsHandshake {
    int connection = 0;
    bool ok = false;
    std::string error;
    int requests = 0;
};

class ContentServer {
public:
    struct Options {
        // Where the server keeps its certificate. Empty: a fresh folder under
        // the system temp folder, removed when the server stops.
        std::filesystem::path work_dir;
        bool https = true;
        // subjectAltName entries of the generated certificate.
        std::string certificate_names = "DNS:localhost,IP:127.0.0.1";
        // A content folder: requests no scripted route takes are answered by
        // the content server's API over it (server/README.md). Empty: none.
        std::filesystem::path content = {};
        // Serve the demo content the build writes (read only) as the content
        // folder; `content` is then not used.
        bool demo = false;
        // A file that keeps the ports across starts (server/README.md): a
        // later start with the same file listens on the same ports when they
        // are free. Empty: ports the system picks.
        std::filesystem::path port_file = {};
        // A file for the server's one-line-per-request log. Empty: no log.
        std::filesystem::path request_log = {};
    };

    static base::Result<std::unique_ptr<ContentServer>> start(Options options);
    // The demo content folder Options::demo serves; to copy, never to change.
    static std::filesystem::path demo_content();
    static base::Result<std::unique_ptr<ContentServer>> start() { return start(Options{}); }
    ~ContentServer();
    ContentServer(const ContentServer&) = delete;
    ContentServer& operator=(const ContentServer&) = delete;

    int http_port() const { return http_port_; }
    int https_port() const { return https_port_; }
    std::string http_base() const;   // "http://127.0.0.1:<port>/"
    std::string https_base() const;  // "https://127.0.0.1:<port>/"
    // The server's self-signed certificate (PEM); trusting it as a CA makes
    // standard validation pass for 127.0.0.1 and localhost.
    const std::filesystem::path& certificate_file() const { return certificate_file_; }
    // The certificate's public key: upper-case hex of its PKCS#1 RSAPublicKey DER.
    const std::string& public_key_hex() const { return public_key_hex_; }
    // The client look-up address of the content API: "<base>lookup/".
    std::string lookup_url(bool https = false) const { return (https ? https_base() : http_base()) + "lookup/"; }

    // Adds a route in the full vocabulary of README.md; later routes win.
    base::Status route(const nlohmann::json& route);
    // Shortcuts: a fixed text reply, and a file served with sendfile.
    base::Status route_text(std::string_view method, std::string_view path, int status, std::string_view body);
    base::Status route_file(std::string_view path, const std::filesystem::path& file);
    // A local stand-in for a video-hosting service's embed pages: every
    // GET under `prefix` ("<prefix><id>?autoplay=1&start=N") answers
    // embed_page.html, which plays by itself from N (see the page).
    base::Status route_embed_page(std::string_view prefix = "/embed/");
    base::Status clear_routes();

    base::Result<std::vector<RecordedRequest>> requests();
    base::Result<std::vector<TlsHandshake>> handshakes();
    base::Status clear_records();  // requests and handshakes

private:
    ContentServer() = default;
    base::Result<nlohmann::json> command(const nlohmann::json& message);
    base::Result<std::string> read_line(int timeout_ms);
    void shut_down();

    std::mutex mutex_;
    pid_t child_ = -1;
    int control_ = -1;  // our end of the socket pair that is the server's stdin and stdout
    std::string pending_;
    int http_port_ = 0;
    int https_port_ = 0;
    std::filesystem::path work_dir_;
    bool owns_work_dir_ = false;
    std::filesystem::path certificate_file_;
    std::string public_key_hex_;
};

}  // namespace test_support
