// The per-request certificate hook over real TLS against the test server's
// self-signed certificate: the handler sees the leaf DER, a rejection ends the
// handshake before any HTTP request, and deferring gives the standard verdict.
#include <gtest/gtest.h>

#include <functional>

#include "platform/http/certificate_handler.h"
#include "platform/http/certificate_key.h"
#include "platform/http/http_client.h"
#include "support/certificate_handlers.h"
#include "support/content_server/content_server.h"
#include "support/content_server/start_for_test.h"

namespace {

using namespace std::chrono_literals;

using ScriptedHandler = test_support::ScriptedCertificateHandler;

// Each test gets its own server, so the recorded requests and handshakes it counts are its own. A
// fatal failure in SetUp keeps the test body from running, which is why the bodies use the server
// pointer without checking it.
class CertificateHookTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = test_support::start_content_server();
        ASSERT_NE(server, nullptr);
        ASSERT_FALSE(server->public_key_hex().empty());
        ASSERT_TRUE(server->route({{"method", "POST"}, {"path", "/api/login"}, {"body", "success"}}).ok());
        ASSERT_TRUE(server->route_text("GET", "/api/userStories/1", 200, "{\"success\":[]}").ok());
    }

    // Sends the login form and pumps until the call ends, so callers get a finished call and can
    // inspect it at once. A time-out is reported with EXPECT because ASSERT cannot be used in a
    // function that returns a value. Tests that read the handler's counters keep their own
    // shared_ptr to it, as this one is moved into the request.
    std::shared_ptr<platform::HttpCall> login(platform::HttpClient& client, std::shared_ptr<platform::CertificateHandler> handler) {
        platform::HttpRequest request;
        request.method = platform::HttpMethod::Post;
        // The base address already ends in a slash, so the path is added without one: "api/login"
        // here meets the route "/api/login".
        request.url = server->https_base() + "api/login";
        request.form = {{"name", "anna"}, {"password", "secret"}};
        request.certificate_handler = std::move(handler);
        auto call = client.send(request);
        EXPECT_TRUE(platform::pump_until_done(client, *call, 20s));
        return call;
    }

    std::unique_ptr<test_support::ContentServer> server;
};

// Takes the public key out of the certificate and compares it as upper-case hex, so a pin in lower
// case would not match. A certificate that cannot be parsed counts as no match, and the short
// circuit keeps the failed result from being dereferenced.
bool key_matches(const std::vector<std::uint8_t>& der, const std::string& pin) {
    auto key = platform::subject_public_key(der);
    return key.ok() && platform::to_upper_hex(*key) == pin;
}

TEST_F(CertificateHookTest, PinnedKeyIsAcceptedWithoutAnyTrustedRoot) {
    auto client = platform::make_curl_http_client();
    const std::string pin = server->public_key_hex();
    // The lambda holds the pin by reference. That works because login() does not return before the
    // call has ended or timed out, and the pin lives to the end of the test.
    auto handler = std::make_shared<ScriptedHandler>([&](const auto& der, bool) { return key_matches(der, pin); });
    auto call = login(*client, handler);
    ASSERT_TRUE(call->ok()) << call->outcome().error().describe();
    EXPECT_EQ(call->reply().body, "success");
    EXPECT_EQ(handler->calls, 1);
    EXPECT_FALSE(handler->last_standard);  // self-signed and not trusted: only the pin let it in
    // 540 hex digits are 270 bytes: 4 for the outer header, 4 + 257 for the modulus with its
    // leading zero byte, and 5 for a three-byte exponent with its header.
    EXPECT_EQ(pin.size(), 540u);           // RSA-2048 PKCS#1 key, as the pins are written
}

// A machine without the "ca-certificates" package: pinned requests still
// work, and those that need the system's roots fail with a reason that names
// the package instead of a bare library message.
TEST_F(CertificateHookTest, MissingTrustStoreKeepsPinsWorkingAndNamesThePackage) {
    const std::string missing = ::testing::TempDir() + "/no-such-trust-store/ca-certificates.crt";
    // The client must still be created when the trust store path leads nowhere; the problem may
    // surface only in requests that need the roots.
    auto client = platform::make_curl_http_client(platform::CurlHttpClientOptions{.system_ca_file = missing});
    const std::string pin = server->public_key_hex();

    auto pinned = login(*client, std::make_shared<ScriptedHandler>([&](const auto& der, bool) { return key_matches(der, pin); }));
    ASSERT_TRUE(pinned->ok()) << pinned->outcome().error().describe();
    EXPECT_EQ(pinned->reply().body, "success");

    // No handler is set, so the outcome rests on the system's roots alone and the missing file has
    // to decide it.
    platform::HttpRequest plain;
    plain.url = server->https_base() + "api/userStories/1";
    auto unpinned = client->send(plain);
    ASSERT_TRUE(platform::pump_until_done(*client, *unpinned, 20s));
    ASSERT_FALSE(unpinned->ok());
    EXPECT_NE(unpinned->outcome().error().reason.find("ca-certificates"), std::string::npos)
        << unpinned->outcome().error().describe();

    // A handler that defers depends on the roots just as much, so its failure must carry the same
    // hint as the request without a handler.
    auto deferring = login(*client, std::make_shared<ScriptedHandler>([](const auto&, bool standard) { return standard; }));
    ASSERT_FALSE(deferring->ok());
    EXPECT_NE(deferring->outcome().error().reason.find("ca-certificates"), std::string::npos)
        << deferring->outcome().error().describe();
}

TEST_F(CertificateHookTest, RejectedCertificateSendsNoHttpRequest) {
    auto client = platform::make_curl_http_client();
    std::string other_pin = server->public_key_hex();
    // Changes one hex digit and keeps the length, so the pin is wrong in a single place: an 'A'
    // becomes 'B' and anything else becomes 'A', which differs from the old digit in both cases.
    other_pin[100] = other_pin[100] == 'A' ? 'B' : 'A';
    auto handler = std::make_shared<ScriptedHandler>([&](const auto& der, bool) { return key_matches(der, other_pin); });
    auto call = login(*client, handler);
    ASSERT_FALSE(call->ok());
    EXPECT_EQ(call->outcome().error().kind, base::ErrorKind::Network);
    EXPECT_NE(call->outcome().error().reason.find("certificate rejected"), std::string::npos);
    EXPECT_EQ(handler->calls, 1);

    auto recorded = server->requests();
    ASSERT_TRUE(recorded.ok());
    EXPECT_TRUE(recorded->empty());  // the password never left the client
    // An empty request list would also result if the client had never connected. The one failed
    // handshake that carried zero requests shows that it did connect and stopped there.
    auto handshakes = server->handshakes();
    ASSERT_TRUE(handshakes.ok());
    ASSERT_EQ(handshakes->size(), 1u);
    EXPECT_FALSE(handshakes->front().ok);
    EXPECT_EQ(handshakes->front().requests, 0);
}

TEST_F(CertificateHookTest, DeferringGivesTheStandardVerdict) {
    // Builds a new handler for each use, so calls and last_standard of one request do not mix with
    // those of another.
    auto defer = [] { return std::make_shared<ScriptedHandler>([](const auto&, bool standard) { return standard; }); };

    auto untrusting = platform::make_curl_http_client();
    auto refused = login(*untrusting, defer());
    ASSERT_FALSE(refused->ok());
    EXPECT_EQ(refused->outcome().error().kind, base::ErrorKind::Network);

    // A self-signed certificate is its own issuer, so naming it as the CA file is enough to make
    // the standard validation succeed.
    auto trusting = platform::make_curl_http_client(platform::CurlHttpClientOptions{.ca_file = server->certificate_file()});
    auto handler = defer();
    auto accepted = login(*trusting, handler);
    ASSERT_TRUE(accepted->ok()) << accepted->outcome().error().describe();
    EXPECT_TRUE(handler->last_standard);

    // Without a handler the client's standard validation alone decides, the same way.
    platform::HttpRequest plain;
    // The same request goes through both clients, so their trust settings are the one thing that
    // can make the results differ.
    plain.url = server->https_base() + "api/userStories/1";
    auto no_hook_refused = untrusting->send(plain);
    ASSERT_TRUE(platform::pump_until_done(*untrusting, *no_hook_refused, 20s));
    EXPECT_FALSE(no_hook_refused->ok());
    auto no_hook_accepted = trusting->send(plain);
    ASSERT_TRUE(platform::pump_until_done(*trusting, *no_hook_accepted, 20s));
    EXPECT_TRUE(no_hook_accepted->ok());
}

// Stands outside the fixture because the server has to be started with other certificate names
// than the fixture gives it.
TEST(CertificateHostName, StandardVerdictChecksTheHostName) {
    // A trusted certificate that names only "localhost" must fail the standard
    // verdict when the server is addressed as 127.0.0.1.
    test_support::ContentServer::Options options;
    options.certificate_names = "DNS:localhost";
    auto started = test_support::ContentServer::start(options);
    ASSERT_TRUE(started.ok()) << started.error().describe();
    // The first star opens the result and the second the pointer inside it. The reference points
    // into what started owns, so started must outlive every use of server.
    auto& server = **started;
    ASSERT_TRUE(server.route_text("GET", "/x", 200, "x").ok());
    auto client = platform::make_curl_http_client(platform::CurlHttpClientOptions{.ca_file = server.certificate_file()});
    // Asks the same server for the same path under different host names. The handler returns the
    // standard verdict unchanged, and the call count shows that it is consulted even when that
    // verdict is negative.
    auto send = [&](const std::string& host) {
        auto handler = std::make_shared<ScriptedHandler>([](const auto&, bool standard) { return standard; });
        platform::HttpRequest request;
        request.url = "https://" + host + ":" + std::to_string(server.https_port()) + "/x";
        request.certificate_handler = handler;
        auto call = client->send(request);
        EXPECT_TRUE(platform::pump_until_done(*client, *call, 20s));
        EXPECT_EQ(handler->calls, 1) << host;
        return call->ok();
    };
    EXPECT_FALSE(send("127.0.0.1"));
    EXPECT_TRUE(send("localhost"));
}

TEST_F(CertificateHookTest, EveryRequestWithAHandlerRunsItsOwnHandshake) {
    auto client = platform::make_curl_http_client();
    // Counts across all three handlers. Each handler also has a counter of its own, but that one
    // starts again with every new object.
    int calls = 0;
    const std::string pin = server->public_key_hex();
    // All three requests go through one client, which could keep its connection open. A reused
    // connection has no new handshake, so the handler would not run and the total would stay below
    // 3.
    for (int i = 0; i < 3; ++i) {
        auto handler = std::make_shared<ScriptedHandler>([&](const auto& der, bool) {
            ++calls;
            return key_matches(der, pin);
        });
        auto call = login(*client, handler);
        ASSERT_TRUE(call->ok());
    }
    EXPECT_EQ(calls, 3);  // no reused connection or resumed session skipped the check
}

TEST_F(CertificateHookTest, PinnedRequestIsNotRedirectedToPlainHttp) {
    // The redirect points at a route that SetUp has put in place, so following it would succeed
    // with status 200. The failure expected below therefore cannot come from a missing page.
    ASSERT_TRUE(server->route({{"path", "/moved"}, {"status", 302}, {"headers", {{"Location", server->http_base() + "api/userStories/1"}}}, {"body", ""}}).ok());
    auto client = platform::make_curl_http_client();
    const std::string pin = server->public_key_hex();
    platform::HttpRequest request;
    request.url = server->https_base() + "moved";
    request.certificate_handler = std::make_shared<ScriptedHandler>([&](const auto& der, bool) { return key_matches(der, pin); });
    auto call = client->send(request);
    ASSERT_TRUE(platform::pump_until_done(*client, *call, 20s));
    EXPECT_FALSE(call->ok());
    auto recorded = server->requests();
    ASSERT_TRUE(recorded.ok());
    // The failed call alone would not rule out that the plain request was sent and its reply
    // dropped, so the server's record is checked as well.
    for (const auto& seen : *recorded) { EXPECT_EQ(seen.scheme, "https"); }
}

TEST(SubjectPublicKey, RefusesWhatIsNotACertificate) {
    const std::vector<std::uint8_t> empty;
    const std::vector<std::uint8_t> junk = {0x30, 0x82, 0x01, 0x00, 0x01, 0x02};
    EXPECT_EQ(platform::subject_public_key(empty).error().kind, base::ErrorKind::Malformed);
    EXPECT_EQ(platform::subject_public_key(junk).error().kind, base::ErrorKind::Malformed);
    // Each byte gives two digits, leading zeros included: 0x0A becomes "0A", not "A". Pins are
    // compared as whole strings, so a dropped zero would make a right key fail.
    EXPECT_EQ(platform::to_upper_hex(std::vector<std::uint8_t>{0x00, 0x0A, 0xFF}), "000AFF");
}

}  // namespace
