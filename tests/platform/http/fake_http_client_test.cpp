// The fake client keeps the real client's rules that callers depend on: ends
// delivered in pump(), non-2xx as errors, downloads written only on success,
// and the certificate handler consulted before any reply.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "platform/http/certificate_handler.h"
#include "platform/http/fake_http_client.h"
#include "support/certificate_handlers.h"

namespace {

platform::HttpRequest at(std::string url) {
    platform::HttpRequest request;
    request.url = std::move(url);
    return request;
}

TEST(FakeHttpClient, FollowsTheRealClientsEndRules) {
    platform::FakeHttpClient client;
    // The address ending picks the reply. Returning nullopt leaves the call open, which is how the
    // test keeps one request pending to fail it by hand later.
    client.responder = [](const platform::HttpRequest& request) -> std::optional<platform::FakeReply> {
        if (request.url.ends_with("/ok")) { return platform::FakeReply{200, "body", {}}; }
        if (request.url.ends_with("/missing")) { return platform::FakeReply{404, "Wrong Name", {}}; }
        return std::nullopt;
    };
    const auto folder = std::filesystem::path(testing::TempDir()) / ("fake-http-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);

    auto ok = client.send(at("http://h/ok"));
    auto missing = client.download(at("http://h/missing"), folder / "m.zip");
    auto later = client.send(at("http://h/later"));
    // The responder has an answer for this address, yet the call stays open until pump() runs.
    EXPECT_FALSE(ok->done());
    client.pump();
    EXPECT_TRUE(ok->ok());
    EXPECT_EQ(ok->reply().body, "body");
    EXPECT_EQ(missing->outcome().error().kind, base::ErrorKind::HttpStatus);
    EXPECT_FALSE(std::filesystem::exists(folder / "m.zip"));
    EXPECT_FALSE(later->done());

    // The index follows the order of sending, counted from zero, and downloads count too: ok is 0,
    // missing is 1, later is 2.
    client.fail(2, base::make_error(base::ErrorKind::Timeout, "scripted"));
    client.pump();
    EXPECT_EQ(later->outcome().error().kind, base::ErrorKind::Timeout);

    // The address ends in "/ok", so the responder would answer 200. The Network error can thus
    // come only from the handler's refusal.
    platform::HttpRequest pinned = at("https://h/ok");
    pinned.certificate_handler = std::make_shared<test_support::ScriptedCertificateHandler>([](const auto&, bool) { return false; });
    client.server_certificate = std::vector<std::uint8_t>{1, 2, 3};
    auto refused = client.send(pinned);
    client.pump();
    EXPECT_EQ(refused->outcome().error().kind, base::ErrorKind::Network);
    // Three earlier requests and the pinned one: a request refused by its handler is still listed
    // as sent.
    ASSERT_EQ(client.sent().size(), 4u);
    std::filesystem::remove_all(folder);
}

}  // namespace
