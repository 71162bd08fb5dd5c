// The libcurl (multi interface, OpenSSL) adapter behind HttpClient. Every
// transfer moves only inside pump() or get_prefix() on the calling thread, so
// the certificate handlers and the caller's handlers never see another thread.
// Cookies, proxies and authentication schemes are not used by the system.
#include <curl/curl.h>
#include <fcntl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/log.h"
#include "base/text.h"
#include "platform/http/certificate_handler.h"
#include "platform/http/http_client.h"
#include "platform/http/url.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// How long one pump() may keep reading when data keeps arriving; beyond it the
// frame gets the thread back and the rest waits for the next pump.
constexpr auto kPumpBudget = std::chrono::milliseconds(4);

void init_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The address without its query, for error reasons (queries may carry ids).
std::string describe_url(const std::string& url) {
    const std::size_t cut = url.find_first_of("?#");
    return cut == std::string::npos ? url : url.substr(0, cut);
}

bool is_file_url(const std::string& url) { return base::to_lower_ascii(url.substr(0, 5)) == "file:"; }

bool is_https_url(const std::string& url) { return base::to_lower_ascii(url.substr(0, 6)) == "https:"; }

struct Transfer {
    std::uint64_t id = 0;
    std::shared_ptr<HttpCall> call;  // null for get_prefix
    HttpRequest request;
    CURL* easy = nullptr;
    curl_slist* header_list = nullptr;
    std::string post_body;
    char error_buffer[CURL_ERROR_SIZE] = {};
    HttpReply reply;

    // Downloads.
    bool is_download = false;
    std::filesystem::path target;
    std::filesystem::path temp_path;
    int fd = -1;

    // get_prefix: stop quietly once this many body bytes are in.
    std::optional<std::size_t> prefix_limit;
    bool prefix_full = false;

    bool status_known = false;
    bool status_ok = false;
    std::optional<base::Error> failure;  // set by a callback that stopped the transfer
    bool certificate_rejected = false;
    std::string tls_host;                // host the standard validation checks
    bool trust_store_missing = false;    // the system's roots are not installed
    std::filesystem::path trust_store;   // where they were expected

    std::uint64_t received = 0;
    std::optional<std::uint64_t> total;
    curl_off_t seen_down = 0;
    curl_off_t seen_up = 0;
    Clock::time_point last_activity = Clock::now();

    ~Transfer() {
        if (easy != nullptr) { curl_easy_cleanup(easy); }
        if (header_list != nullptr) { curl_slist_free_all(header_list); }
        discard_file();
    }

    void discard_file() {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
        if (!temp_path.empty()) {
            std::error_code ignored;
            std::filesystem::remove(temp_path, ignored);
            temp_path.clear();
        }
    }
};

void note_status(Transfer& t) {
    if (t.status_known) { return; }
    t.status_known = true;
    long code = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &code);
    t.reply.status = code;
    t.status_ok = is_file_url(t.request.url) || (code >= 200 && code <= 299);
}

bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) { continue; }
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    note_status(t);
    t.last_activity = Clock::now();
    if (t.prefix_limit) {
        const std::size_t room = *t.prefix_limit - t.reply.body.size();
        t.reply.body.append(data, std::min(room, bytes));
        t.received += std::min(room, bytes);
        if (t.reply.body.size() >= *t.prefix_limit) {
            t.prefix_full = true;
            return 0;  // enough read: stop here, get_prefix counts this as success
        }
        return bytes;
    }
    if (t.is_download) {
        if (!t.status_ok) {
            // An error page is not the file; stop rather than read a body we drop.
            t.failure = base::make_error(base::ErrorKind::HttpStatus,
                                         "HTTP " + std::to_string(t.reply.status) + " for " +
                                             describe_url(t.request.url));
            return 0;
        }
        if (!write_all(t.fd, data, bytes)) {
            t.failure = base::make_error(base::ErrorKind::Io, "cannot write " + t.temp_path.string() + ": " +
                                                                  std::strerror(errno));
            return 0;
        }
    } else {
        if (t.reply.body.size() + bytes > t.request.max_body_bytes) {
            t.failure = base::make_error(base::ErrorKind::TooLarge,
                                         "reply larger than " + std::to_string(t.request.max_body_bytes) +
                                             " bytes from " + describe_url(t.request.url));
            return 0;
        }
        t.reply.body.append(data, bytes);
    }
    t.received += bytes;
    return bytes;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    t.last_activity = Clock::now();
    std::string_view line(data, bytes);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) { line.remove_suffix(1); }
    if (line.starts_with("HTTP/")) {
        // A new reply (after a redirect or "100 Continue"): the earlier headers are not this reply's.
        t.reply.headers.clear();
        t.total.reset();
        return bytes;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) { return bytes; }
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) { value.remove_prefix(1); }
    t.reply.headers.push_back(HttpField{std::string(line.substr(0, colon)), std::string(value)});
    return bytes;
}

int on_transfer_info(void* user, curl_off_t down_total, curl_off_t down_now, curl_off_t, curl_off_t up_now) {
    auto& t = *static_cast<Transfer*>(user);
    if (down_now != t.seen_down || up_now != t.seen_up) {
        t.seen_down = down_now;
        t.seen_up = up_now;
        t.last_activity = Clock::now();
    }
    if (down_total > 0) { t.total = static_cast<std::uint64_t>(down_total); }
    return 0;
}

// The certificate check. OpenSSL calls this instead of its own chain
// verification; we run that verification for the handler's "standard" verdict
// (with the host name added, since curl's own host check is off for requests
// with a handler) and let the handler decide on the leaf's DER.
int verify_with_handler(X509_STORE_CTX* store, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(store);
    if (!t.tls_host.empty()) {
        unsigned char address[16];
        const bool is_ip = inet_pton(AF_INET, t.tls_host.c_str(), address) == 1 ||
                           inet_pton(AF_INET6, t.tls_host.c_str(), address) == 1;
        if (is_ip) {
            X509_VERIFY_PARAM_set1_ip_asc(param, t.tls_host.c_str());
        } else {
            X509_VERIFY_PARAM_set1_host(param, t.tls_host.c_str(), t.tls_host.size());
        }
    }
    const bool standard = X509_verify_cert(store) == 1;
    X509* leaf = X509_STORE_CTX_get0_cert(store);
    std::vector<std::uint8_t> der;
    if (leaf != nullptr) {
        const int length = i2d_X509(leaf, nullptr);
        if (length > 0) {
            der.resize(static_cast<std::size_t>(length));
            unsigned char* cursor = der.data();
            i2d_X509(leaf, &cursor);
        }
    }
    bool accepted = false;
    if (!der.empty()) {
        t.request.certificate_handler->set_standard_validation_passed(standard);
        accepted = t.request.certificate_handler->ValidateCertificate(der);
    }
    if (accepted) {
        X509_STORE_CTX_set_error(store, X509_V_OK);
        return 1;
    }
    t.certificate_rejected = true;
    X509_STORE_CTX_set_error(store, X509_V_ERR_APPLICATION_VERIFICATION);
    return 0;
}

CURLcode on_ssl_context(CURL* easy, void* ssl_context, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    char* effective = nullptr;
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
    auto parts = parse_url(effective != nullptr ? effective : t.request.url);
    t.tls_host = parts.ok() ? parts->host : std::string();
    auto* context = static_cast<SSL_CTX*>(ssl_context);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_cert_verify_callback(context, &verify_with_handler, &t);
    return CURLE_OK;
}

// The file of trusted roots the system store stands for, or empty when this
// libcurl names none (it then has its own way and we cannot tell).
std::filesystem::path system_trust_store(const CurlHttpClientOptions& options) {
    if (!options.system_ca_file.empty()) { return options.system_ca_file; }
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    return info != nullptr && info->cainfo != nullptr ? std::filesystem::path(info->cainfo) : std::filesystem::path();
}

std::string missing_trust_store_reason(const std::filesystem::path& store) {
    return "no trusted root certificates: " + store.string() +
           " is missing (install the Debian package \"ca-certificates\")";
}

base::Error classify(CURLcode code, const Transfer& t) {
    if (t.failure) { return *t.failure; }
    const std::string where = describe_url(t.request.url);
    const std::string detail = t.error_buffer[0] != '\0' ? std::string(t.error_buffer) : curl_easy_strerror(code);
    if (t.certificate_rejected) {
        if (t.trust_store_missing) {
            return base::make_error(base::ErrorKind::Network, "server certificate rejected for " + where + " (" +
                                                                  missing_trust_store_reason(t.trust_store) + ")");
        }
        return base::make_error(base::ErrorKind::Network, "server certificate rejected for " + where);
    }
    switch (code) {
    case CURLE_SSL_CACERT_BADFILE:
        // A redirect onto https, or roots that went missing since the check.
        return base::make_error(base::ErrorKind::Network,
                                where + ": cannot read the trusted root certificates (" + detail +
                                    "); the system's come with the Debian package \"ca-certificates\"");
    case CURLE_OPERATION_TIMEDOUT:
        return base::make_error(base::ErrorKind::Timeout, "timed out: " + where + " (" + detail + ")");
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return base::make_error(base::ErrorKind::InvalidArgument, "bad address: " + where + " (" + detail + ")");
    case CURLE_FILE_COULDNT_READ_FILE:
        return base::make_error(base::ErrorKind::NotFound, "cannot read " + where);
    case CURLE_PARTIAL_FILE:
        return base::make_error(base::ErrorKind::Network, "transfer cut off after " + std::to_string(t.received) +
                                                              " bytes: " + where);
    default:
        return base::make_error(base::ErrorKind::Network, where + ": " + detail);
    }
}

// Sets up t.easy for t.request. Fails when an option the request depends on
// (above all the certificate hook) is not available in this libcurl.
base::Status configure(Transfer& t, const CurlHttpClientOptions& options) {
    t.easy = curl_easy_init();
    if (t.easy == nullptr) { return base::make_error(base::ErrorKind::Internal, "curl_easy_init failed"); }
    CURL* e = t.easy;
    const HttpRequest& r = t.request;
    bool all_set = true;
    auto set = [&](CURLoption option, auto value) { all_set = curl_easy_setopt(e, option, value) == CURLE_OK && all_set; };

    set(CURLOPT_URL, r.url.c_str());
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_ERRORBUFFER, t.error_buffer);
    set(CURLOPT_PROTOCOLS_STR, "http,https,file");
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, 10L);
    // A request pinned to a TLS server may not be redirected to plain http,
    // where no certificate would be checked.
    set(CURLOPT_REDIR_PROTOCOLS_STR, r.certificate_handler && is_https_url(r.url) ? "https" : "http,https");
    set(CURLOPT_WRITEFUNCTION, &on_body);
    set(CURLOPT_WRITEDATA, &t);
    set(CURLOPT_HEADERFUNCTION, &on_header);
    set(CURLOPT_HEADERDATA, &t);
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, &on_transfer_info);
    set(CURLOPT_XFERINFODATA, &t);
    if (r.timeouts.connect.count() > 0) { set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(r.timeouts.connect.count())); }
    if (r.timeouts.total.count() > 0) { set(CURLOPT_TIMEOUT_MS, static_cast<long>(r.timeouts.total.count())); }
    if (t.is_download) { set(CURLOPT_BUFFERSIZE, static_cast<long>(options.download_buffer_bytes)); }
    if (!options.ca_file.empty()) {
        set(CURLOPT_CAINFO, options.ca_file.c_str());
    } else if (is_https_url(r.url)) {
        const std::filesystem::path store = system_trust_store(options);
        std::error_code ignored;
        if (!store.empty() && !std::filesystem::is_regular_file(store, ignored)) {
            t.trust_store_missing = true;
            // Only a pinned key can vouch for a server now; without a handler
            // nothing could, so say why at once instead of at the handshake.
            if (!r.certificate_handler) {
                return base::make_error(base::ErrorKind::Unsupported,
                                        missing_trust_store_reason(store) + "; cannot check " + describe_url(r.url));
            }
            t.trust_store = store;
            // No roots to load: the handshake reaches the handler, whose
            // standard verdict is then "not trusted".
            set(CURLOPT_CAINFO, static_cast<const char*>(nullptr));
            set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
        } else if (!store.empty() && !options.system_ca_file.empty()) {
            set(CURLOPT_CAINFO, store.c_str());
        }
    }

    for (const HttpField& header : r.headers) {
        const std::string line = header.name + ": " + header.value;
        if (header.name.find_first_of(":\r\n") != std::string::npos || header.value.find_first_of("\r\n") != std::string::npos) {
            return base::make_error(base::ErrorKind::InvalidArgument, "header with a line break or colon: " + header.name);
        }
        curl_slist* grown = curl_slist_append(t.header_list, line.c_str());
        if (grown == nullptr) { return base::make_error(base::ErrorKind::Internal, "out of memory for headers"); }
        t.header_list = grown;
    }
    if (t.header_list != nullptr) { set(CURLOPT_HTTPHEADER, t.header_list); }

    if (r.method == HttpMethod::Post) {
        t.post_body = form_encode(r.form);
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.post_body.size()));
        set(CURLOPT_POSTFIELDS, t.post_body.c_str());
    }
    if (!all_set) { return base::make_error(base::ErrorKind::Internal, "libcurl refused a request option"); }

    if (r.certificate_handler) {
        // Every handshake of this request must reach the handler: no reused
        // connection and no resumed TLS session may skip it.
        set(CURLOPT_FRESH_CONNECT, 1L);
        set(CURLOPT_FORBID_REUSE, 1L);
        set(CURLOPT_SSL_SESSIONID_CACHE, 0L);
        set(CURLOPT_SSL_VERIFYPEER, 1L);
        set(CURLOPT_SSL_VERIFYHOST, 0L);  // checked in the standard verdict instead
        const bool hook = curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &on_ssl_context) == CURLE_OK &&
                          curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, &t) == CURLE_OK;
        if (!hook || !all_set) {
            return base::make_error(base::ErrorKind::Unsupported,
                                    "this libcurl cannot check certificates per request (needs its OpenSSL build)");
        }
    }
    return base::Status::success();
}

// The bytes of a download go to one fixed name beside the target, so the
// partial file of a killed process is found again: the next download of the
// same target replaces it. While a download writes, its descriptor holds an
// exclusive lock; a ".part" file nobody holds is a leftover.
base::Status open_temp_file(Transfer& t) {
    const std::filesystem::path part = t.target.string() + std::string(kPartialDownloadSuffix);
    const int existing = ::open(part.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (existing >= 0) {
        const bool held = ::flock(existing, LOCK_EX | LOCK_NB) != 0;
        ::close(existing);
        if (held) {
            return base::make_error(base::ErrorKind::Io, "another download to " + t.target.string() + " is running");
        }
    }
    // A leftover (or a link planted under that name) goes; the new file is our own.
    if (::unlink(part.c_str()) != 0 && errno != ENOENT) {
        return base::make_error(base::ErrorKind::Io, "cannot remove the leftover " + part.string() + ": " +
                                                         std::strerror(errno));
    }
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        return base::make_error(base::ErrorKind::Io, "cannot create a file beside " + t.target.string() + ": " +
                                                         std::strerror(errno));
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        ::unlink(part.c_str());
        return base::make_error(base::ErrorKind::Io, "another download to " + t.target.string() + " is running");
    }
    ::fchmod(fd, 0644);
    t.fd = fd;
    t.temp_path = part;
    return base::Status::success();
}

// Ends a download that curl finished well: the file is complete, so it moves
// into place under its real name.
base::Status commit_download(Transfer& t) {
    const int fd = t.fd;
    t.fd = -1;
    if (::close(fd) != 0) {
        return base::make_error(base::ErrorKind::Io, "cannot finish " + t.temp_path.string() + ": " + std::strerror(errno));
    }
    if (::rename(t.temp_path.c_str(), t.target.c_str()) != 0) {
        return base::make_error(base::ErrorKind::Io, "cannot move the download to " + t.target.string() + ": " +
                                                         std::strerror(errno));
    }
    t.temp_path.clear();
    return base::Status::success();
}

base::Status outcome_of(CURLcode code, Transfer& t) {
    if (t.prefix_limit && code == CURLE_WRITE_ERROR && t.prefix_full) { code = CURLE_OK; }
    if (code != CURLE_OK) { return classify(code, t); }
    note_status(t);  // a reply without a body never reached on_body
    if (!t.status_ok) {
        return base::make_error(base::ErrorKind::HttpStatus,
                                "HTTP " + std::to_string(t.reply.status) + " for " + describe_url(t.request.url));
    }
    if (t.is_download) { return commit_download(t); }
    return base::Status::success();
}

class CurlHttpClient final : public HttpClient {
public:
    explicit CurlHttpClient(CurlHttpClientOptions options) : options_(std::move(options)) {
        init_curl_once();
        multi_ = curl_multi_init();
        alive_ = std::make_shared<CurlHttpClient*>(this);
    }

    ~CurlHttpClient() override {
        alive_.reset();
        while (!transfers_.empty()) { end_transfer(transfers_.begin(), base::make_error(base::ErrorKind::Cancelled, "HTTP client shut down")); }
        if (multi_ != nullptr) { curl_multi_cleanup(multi_); }
    }

    std::shared_ptr<HttpCall> send(HttpRequest request) override { return start(std::move(request), {}); }

    std::shared_ptr<HttpCall> download(HttpRequest request, std::filesystem::path target) override {
        if (target.empty()) { target = "."; }  // refused below: a folder is not a file
        return start(std::move(request), std::move(target));
    }

    void pump() override {
        drive();
        expire_stalled();
        deliver();
    }

    void wait(std::chrono::milliseconds timeout) override {
        if (!finished_.empty() || transfers_.empty() || multi_ == nullptr) { return; }
        curl_multi_poll(multi_, nullptr, 0, static_cast<int>(timeout.count()), nullptr);
    }

    std::size_t active_count() const override { return transfers_.size(); }

    base::Result<HttpReply> get_prefix(const HttpRequest& request, std::size_t max_bytes) override {
        Transfer t;
        t.request = request;
        t.prefix_limit = max_bytes;
        if (request.method != HttpMethod::Get) {
            return base::make_error(base::ErrorKind::InvalidArgument, "get_prefix only sends GET");
        }
        if (base::Status set_up = configure(t, options_); !set_up.ok()) { return set_up.error(); }
        if (max_bytes == 0) { curl_easy_setopt(t.easy, CURLOPT_NOBODY, 1L); }
        // The synchronous path has no pump to watch stalls; curl's low-speed
        // check does it at whole-second granularity.
        if (request.timeouts.stall.count() > 0) {
            const long seconds = static_cast<long>((request.timeouts.stall.count() + 999) / 1000);
            curl_easy_setopt(t.easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(t.easy, CURLOPT_LOW_SPEED_TIME, seconds);
        }
        const CURLcode code = curl_easy_perform(t.easy);
        base::Status outcome = outcome_of(code, t);
        if (!outcome.ok()) { return outcome.error(); }
        return std::move(t.reply);
    }

private:
    using TransferList = std::list<std::unique_ptr<Transfer>>;

    std::shared_ptr<HttpCall> start(HttpRequest request, std::filesystem::path target) {
        auto call = std::make_shared<HttpCall>();
        auto transfer = std::make_unique<Transfer>();
        Transfer& t = *transfer;
        t.id = ++last_id_;
        t.call = call;
        t.request = std::move(request);
        t.is_download = !target.empty();
        t.target = target;
        if (t.is_download) { HttpCallControl::set_target(*call, target); }

        base::Status ready = multi_ != nullptr ? base::Status::success()
                                               : base::Status(base::make_error(base::ErrorKind::Internal, "curl_multi_init failed"));
        if (ready.ok() && t.is_download) {
            std::error_code ec;
            if (std::filesystem::is_directory(t.target, ec)) {
                ready = base::make_error(base::ErrorKind::InvalidArgument, "download target is a folder: " + t.target.string());
            }
        }
        if (ready.ok()) { ready = configure(t, options_); }
        if (ready.ok() && t.is_download) { ready = open_temp_file(t); }
        if (ready.ok() && curl_multi_add_handle(multi_, t.easy) != CURLM_OK) {
            ready = base::make_error(base::ErrorKind::Internal, "curl_multi_add_handle failed");
        }
        if (!ready.ok()) {
            // Refused before it started: it still ends through the normal path,
            // so the caller's completion arrives in the next pump like any other.
            t.discard_file();
            HttpCallControl::finish(*call, ready);
            finished_.push_back(call);
            return call;
        }
        t.last_activity = Clock::now();
        std::weak_ptr<CurlHttpClient*> alive = alive_;
        const std::uint64_t id = t.id;
        HttpCallControl::set_canceller(*call, [alive, id] {
            if (auto client = alive.lock()) { (*client)->cancel_transfer(id); }
        });
        transfers_.push_back(std::move(transfer));
        return call;
    }

    void drive() {
        if (transfers_.empty() || multi_ == nullptr) { return; }
        const Clock::time_point deadline = Clock::now() + kPumpBudget;
        for (;;) {
            int running = 0;
            curl_multi_perform(multi_, &running);
            collect_finished();
            if (running == 0 || Clock::now() >= deadline) { break; }
            int ready = 0;
            curl_multi_wait(multi_, nullptr, 0, 0, &ready);
            if (ready == 0) { break; }
        }
    }

    void collect_finished() {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
            if (message->msg != CURLMSG_DONE) { continue; }
            auto it = std::find_if(transfers_.begin(), transfers_.end(),
                                   [&](const auto& t) { return t->easy == message->easy_handle; });
            if (it == transfers_.end()) { continue; }
            const CURLcode code = message->data.result;
            Transfer& t = **it;
            curl_multi_remove_handle(multi_, t.easy);
            end_transfer(it, outcome_of(code, t), /*already_removed=*/true);
        }
    }

    void expire_stalled() {
        const Clock::time_point now = Clock::now();
        for (auto it = transfers_.begin(); it != transfers_.end();) {
            Transfer& t = **it;
            const auto stall = t.request.timeouts.stall;
            auto next = std::next(it);
            if (stall.count() > 0 && now - t.last_activity > stall) {
                end_transfer(it, base::make_error(base::ErrorKind::Timeout,
                                                  "no data for " + std::to_string(stall.count()) + " ms: " +
                                                      describe_url(t.request.url)));
            }
            it = next;
        }
    }

    void cancel_transfer(std::uint64_t id) {
        auto it = std::find_if(transfers_.begin(), transfers_.end(), [&](const auto& t) { return t->id == id; });
        if (it != transfers_.end()) {
            end_transfer(it, base::make_error(base::ErrorKind::Cancelled, "request cancelled: " + describe_url((*it)->request.url)));
        }
    }

    void end_transfer(TransferList::iterator it, base::Status outcome, bool already_removed = false) {
        std::unique_ptr<Transfer> transfer = std::move(*it);
        transfers_.erase(it);
        Transfer& t = *transfer;
        if (!already_removed && t.easy != nullptr) { curl_multi_remove_handle(multi_, t.easy); }
        t.discard_file();  // nothing left after a commit; a failure's partial file goes
        HttpCall& call = *t.call;
        HttpCallControl::set_progress(call, HttpProgress{t.received, t.total});
        HttpCallControl::reply(call) = std::move(t.reply);
        HttpCallControl::finish(call, std::move(outcome));
        finished_.push_back(t.call);
    }

    void deliver() {
        // Handlers may start, cancel or drop calls: work on a snapshot.
        std::vector<std::shared_ptr<HttpCall>> running;
        running.reserve(transfers_.size());
        for (auto& t : transfers_) {
            HttpCallControl::set_progress(*t->call, HttpProgress{t->received, t->total});
            running.push_back(t->call);
        }
        for (auto& call : running) {
            if (!call->done()) { HttpCallControl::deliver_progress(*call); }
        }
        std::vector<std::shared_ptr<HttpCall>> ended;
        ended.swap(finished_);
        for (auto& call : ended) { HttpCallControl::deliver_completion(*call); }
    }

    CurlHttpClientOptions options_;
    CURLM* multi_ = nullptr;
    TransferList transfers_;
    std::vector<std::shared_ptr<HttpCall>> finished_;  // ended, completion not yet delivered
    std::shared_ptr<CurlHttpClient*> alive_;           // lets handles' cancel outlive the client safely
    std::uint64_t last_id_ = 0;
};

}  // namespace

std::unique_ptr<HttpClient> make_curl_http_client(CurlHttpClientOptions options) {
    return std::make_unique<CurlHttpClient>(std::move(options));
}

}  // namespace platform
