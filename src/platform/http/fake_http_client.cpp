// FakeHttpClient: the same end rules as the real client (2xx or an error,
// downloads written whole or not at all), without sockets.
#include "platform/http/fake_http_client.h"

#include <algorithm>
#include <fstream>

#include "platform/http/certificate_handler.h"

namespace platform {

// Keeps each started request in sent_ and moves nothing until a test or the responder answers it.
// An answer, through reply(), fail() or the responder, ends the call at once and queues it in
// to_deliver_; its completion handler runs only in a later step of pump(). Entries are never
// removed from sent_, so an index stays valid for the client's life.
std::shared_ptr<HttpCall> FakeHttpClient::send(HttpRequest request) { return start(std::move(request), {}); }

std::shared_ptr<HttpCall> FakeHttpClient::download(HttpRequest request, std::filesystem::path target) {
    return start(std::move(request), std::move(target));
}

std::shared_ptr<HttpCall> FakeHttpClient::start(HttpRequest request, std::filesystem::path target) {
    auto call = std::make_shared<HttpCall>();
    if (!target.empty()) HttpCallControl::set_target(*call, target);
    const std::size_t index = sent_.size();
    sent_.push_back(Sent{std::move(request), std::move(target), call});
    unanswered_.push_back(index);
    HttpCallControl::set_canceller(*call, [] {});  // HttpCall::cancel() then records Cancelled
    return call;
}

void FakeHttpClient::reply(std::size_t index, FakeReply reply) {
    if (index < sent_.size()) finish(sent_[index], reply);
}

void FakeHttpClient::fail(std::size_t index, base::Error error) {
    if (index >= sent_.size() || sent_[index].call->done()) return;
    HttpCallControl::finish(*sent_[index].call, std::move(error));
    to_deliver_.push_back(sent_[index].call);
}

void FakeHttpClient::set_progress(std::size_t index, HttpProgress progress) {
    if (index < sent_.size()) HttpCallControl::set_progress(*sent_[index].call, progress);
}

void FakeHttpClient::finish(Sent& sent, const FakeReply& reply) {
    HttpCall& call = *sent.call;
    if (call.done()) return;
    // Runs before the reply is stored, so a rejected call shows neither status nor headers. Both
    // the handler and server_certificate must be set, otherwise the check is skipped.
    if (sent.request.certificate_handler && server_certificate) {
        sent.request.certificate_handler->set_standard_validation_passed(false);
        if (!sent.request.certificate_handler->ValidateCertificate(*server_certificate)) {
            HttpCallControl::finish(call, base::make_error(base::ErrorKind::Network, "server certificate rejected for " + sent.request.url));
            to_deliver_.push_back(sent.call);
            return;
        }
    }
    HttpReply& stored = HttpCallControl::reply(call);
    stored.status = reply.status;
    stored.headers = reply.headers;
    const bool success = reply.status >= 200 && reply.status <= 299;
    base::Status outcome;
    if (!success) {
        outcome = base::make_error(base::ErrorKind::HttpStatus, "HTTP " + std::to_string(reply.status) + " for " + sent.request.url);
    }
    // A download never keeps its body in memory. With a 404 neither branch runs: the target is
    // untouched and the body is dropped, though status and headers remain.
    if (sent.target.empty()) {
        stored.body = reply.body;
    } else if (success) {
        std::ofstream out(sent.target, std::ios::binary | std::ios::trunc);
        out.write(reply.body.data(), static_cast<std::streamsize>(reply.body.size()));
        if (!out) outcome = base::make_error(base::ErrorKind::Io, "cannot write " + sent.target.string());
    }
    // Set before the call ends because deliver_completion() sends a last progress report first. An
    // empty body gives received 0, which is not reported.
    HttpCallControl::set_progress(call, HttpProgress{reply.body.size(), reply.body.size()});
    HttpCallControl::finish(call, outcome);
    to_deliver_.push_back(sent.call);
}

void FakeHttpClient::pump() {
    std::vector<std::size_t> fresh;
    // The swap offers each index to the responder at most once. With no responder set the indices
    // are dropped too, so one installed after this pump does not see those requests.
    fresh.swap(unanswered_);
    for (std::size_t index : fresh) {
        if (!responder || sent_[index].call->done()) continue;
        if (auto answer = responder(sent_[index].request)) finish(sent_[index], *answer);
    }
    for (Sent& sent : sent_) {
        if (!sent.call->done()) HttpCallControl::deliver_progress(*sent.call);
    }
    std::vector<std::shared_ptr<HttpCall>> ended;
    // Calls that completion handlers end through reply() or fail() land in the emptied member list
    // and wait for the next pump.
    ended.swap(to_deliver_);
    // Cancelled calls end without passing through finish(); deliver them too.
    for (Sent& sent : sent_) {
        if (HttpCallControl::completion_pending(*sent.call) &&
            std::find(ended.begin(), ended.end(), sent.call) == ended.end()) {
            ended.push_back(sent.call);
        }
    }
    for (auto& call : ended) HttpCallControl::deliver_completion(*call);
}

std::size_t FakeHttpClient::active_count() const {
    std::size_t count = 0;
    for (const Sent& sent : sent_) count += sent.call->done() ? 0 : 1;
    return count;
}

base::Result<HttpReply> FakeHttpClient::get_prefix(const HttpRequest& request, std::size_t max_bytes) {
    // Takes an index in sent() like other requests, but is not added to unanswered_, so the
    // responder is not asked. The recorded call ends as a success whatever is returned here.
    sent_.push_back(Sent{request, {}, std::make_shared<HttpCall>()});
    HttpCallControl::finish(*sent_.back().call, base::Status::success());
    if (!prefix_responder) return base::make_error(base::ErrorKind::Network, "no network in this test");
    auto answer = prefix_responder(request, max_bytes);
    if (answer.ok() && answer->body.size() > max_bytes) answer->body.resize(max_bytes);
    return answer;
}

}  // namespace platform
