// FakeHttpClient: an in-memory HttpClient for unit tests of its callers. It
// records every request and answers only what the test scripts; nothing
// touches the network. Tests of the HTTP layer itself use the real client
// against the test content server instead.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "platform/http/http_client.h"

namespace platform {

struct FakeReply {
    long status = 200;
    std::string body;  // for a download: the file's bytes, written to the target on a 2xx
    std::vector<HttpField> headers;
};

class FakeHttpClient final : public HttpClient {
public:
    struct Sent {
        HttpRequest request;
        std::filesystem::path target;  // downloads only
        std::shared_ptr<HttpCall> call;
    };

    // Answers each new request at its first pump when it returns a reply, or
    // leaves it for reply()/fail() when it returns nothing.
    std::function<std::optional<FakeReply>(const HttpRequest&)> responder;
    // Answers get_prefix; without it get_prefix fails as a Network error.
    std::function<base::Result<HttpReply>(const HttpRequest&, std::size_t max_bytes)> prefix_responder;
    // When set, a request with a certificate handler is first shown this DER
    // certificate (standard validation counted as failed, as for a self-signed
    // server); a rejection fails the call as Network before any reply.
    std::optional<std::vector<std::uint8_t>> server_certificate;

    const std::vector<Sent>& sent() const { return sent_; }
    // Scripted ends, delivered at the next pump. Index into sent().
    void reply(std::size_t index, FakeReply reply);
    void fail(std::size_t index, base::Error error);
    void set_progress(std::size_t index, HttpProgress progress);

    std::shared_ptr<HttpCall> send(HttpRequest request) override;
    std::shared_ptr<HttpCall> download(HttpRequest request, std::filesystem::path target) override;
    void pump() override;
    void wait(std::chrono::milliseconds) override {}
    std::size_t active_count() const override;
    base::Result<HttpReply> get_prefix(const HttpRequest& request, std::size_t max_bytes) override;

private:
    std::shared_ptr<HttpCall> start(HttpRequest request, std::filesystem::path target);
    void finish(Sent& sent, const FakeReply& reply);

    std::vector<Sent> sent_;
    std::vector<std::size_t> unanswered_;  // indices the responder has not seen yet
    std::vector<std::shared_ptr<HttpCall>> to_deliver_;
};

}  // namespace platform
