// The API requests' certificate handler over real TLS against the test
// server's self-signed certificate: pins, "Not Needed!", the technician switch
// "ignore_ssl", and the standard validation when nothing is pinned.
#include <gtest/gtest.h>

#include "base/log.h"
#include "base/text.h"
#include "lobby/AcceptAllCertificatesSignedWithASpecificKeyPublicKey.h"
#include "platform/http/http_client.h"
#include "platform/settings/memory_settings.h"
#include "support/content_server/content_server.h"
#include "support/content_server/start_for_test.h"

namespace {

using namespace std::chrono_literals;
using Handler = AcceptAllCertificatesSignedWithASpecificKeyPublicKey;

class CertificateHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = test_support::start_content_server();
        ASSERT_NE(server, nullptr);
        ASSERT_TRUE(server->route({{"method", "POST"}, {"path", "/api/login"}, {"body", "success \"id\":\"7\","}}).ok());
        settings = std::make_shared<platform::MemorySettings>();
        wrong_pin = server->public_key_hex();
        wrong_pin[200] = wrong_pin[200] == '0' ? '1' : '0';
    }

    // A sign-in POST carrying a new handler, as the sign-in component sends it.
    std::shared_ptr<platform::HttpCall> sign_in(const std::string& content_key, const std::string& storage_key,
                                                bool trust_test_root = false) {
        connectivity::CertificatePinSource source;
        source.settings = settings;
        source.public_ssl = [content_key] { return content_key; };
        source.public_ssl_storage = [storage_key] { return storage_key; };
        platform::CurlHttpClientOptions options;
        if (trust_test_root) { options.ca_file = server->certificate_file(); }
        auto client = platform::make_curl_http_client(options);
        platform::HttpRequest request;
        request.method = platform::HttpMethod::Post;
        request.url = server->https_base() + "api/login";
        request.form = {{"name", "anna"}, {"password", "secret"}};
        request.certificate_handler = std::make_shared<Handler>(source);
        auto call = client->send(request);
        EXPECT_TRUE(platform::pump_until_done(*client, *call, 20s));
        return call;
    }

    int requests_received() {
        auto recorded = server->requests();
        EXPECT_TRUE(recorded.ok());
        return recorded.ok() ? static_cast<int>(recorded->size()) : -1;
    }

    std::unique_ptr<test_support::ContentServer> server;
    std::shared_ptr<platform::MemorySettings> settings;
    std::string wrong_pin;
};

TEST_F(CertificateHandlerTest, MatchingPinOfEitherServerIsAccepted) {
    const std::string pin = server->public_key_hex();
    ASSERT_EQ(pin.size(), 540u);
    EXPECT_TRUE(sign_in(pin, "")->ok());
    EXPECT_TRUE(sign_in(wrong_pin, pin)->ok());  // the two keys are interchangeable
    EXPECT_TRUE(sign_in("Not Needed!", pin)->ok());
    EXPECT_TRUE(sign_in(base::to_lower_ascii(pin) + "\n", "")->ok());  // a pasted key in lower case
    EXPECT_EQ(requests_received(), 4);
}

TEST_F(CertificateHandlerTest, WrongPinFailsBeforeTheServerSeesAnyRequest) {
    base::LogCapture log;
    auto call = sign_in(wrong_pin, "");
    ASSERT_FALSE(call->ok());
    EXPECT_EQ(call->outcome().error().kind, base::ErrorKind::Network);
    EXPECT_EQ(requests_received(), 0);  // the password was never sent
    EXPECT_TRUE(log.contains("matches no configured key"));

    // A trusted chain does not override a pin that does not match.
    EXPECT_FALSE(sign_in(wrong_pin, "Not Needed!", /*trust_test_root=*/true)->ok());
    // A key that is not hex text can match no server.
    EXPECT_FALSE(sign_in("not a key", "", true)->ok());
    EXPECT_EQ(requests_received(), 0);
}

TEST_F(CertificateHandlerTest, IgnoreSslAcceptsAnyCertificateAndSaysSo) {
    ASSERT_TRUE(settings->set_string("ignore_ssl", "True").ok());
    base::LogCapture log;
    EXPECT_TRUE(sign_in(wrong_pin, wrong_pin)->ok());
    EXPECT_TRUE(log.contains("certificate checks are off"));

    ASSERT_TRUE(settings->set_string("ignore_ssl", "False").ok());  // read again at every check
    EXPECT_FALSE(sign_in(wrong_pin, "")->ok());
}

TEST_F(CertificateHandlerTest, WithoutPinsTheStandardValidationDecides) {
    EXPECT_FALSE(sign_in("", "")->ok());                      // self-signed, not trusted
    EXPECT_FALSE(sign_in("Not Needed!", "Not Needed!")->ok());  // "Not Needed!" is no pin
    EXPECT_TRUE(sign_in("", "", /*trust_test_root=*/true)->ok());
    EXPECT_TRUE(sign_in("Not Needed!", " ", true)->ok());
    EXPECT_EQ(requests_received(), 2);
}

TEST(BuiltInKeys, AreDeploymentSettingsThatDefaultToNone) {
    platform::MemorySettings settings;
    EXPECT_EQ(Handler::PUB_KEY(settings), "");
    EXPECT_EQ(Handler::PUB_KEY_storage_server(settings), "");
    ASSERT_TRUE(settings.set_string(Handler::PUB_KEY_setting, "3082010A").ok());
    EXPECT_EQ(Handler::PUB_KEY(settings), "3082010A");
}

}  // namespace
