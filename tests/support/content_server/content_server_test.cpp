// The test content server's own scripting rules, checked through the real HTTP
// client: route precedence and conditions, limited routes, folder routes that
// refuse to leave their folder, and refused route scripts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "platform/http/http_client.h"
#include "support/content_server/content_server.h"
#include "support/content_server/start_for_test.h"

namespace {

using namespace std::chrono_literals;

// Each test gets its own server and client, so route numbers and the request record start afresh
// in every test.
class ContentServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = test_support::start_content_server(test_support::plain_http());
        // A fatal failure here keeps the test body from running, so the tests use server without
        // checking it.
        ASSERT_NE(server, nullptr);
        client = platform::make_curl_http_client();
    }

    // The path goes in without a leading slash: get("r") reaches the route "/r".
    platform::HttpReply get(const std::string& path) {
        platform::HttpRequest request;
        request.url = server->http_base() + path;
        auto call = client->send(request);
        // EXPECT, because ASSERT returns void and cannot be used in a function that returns a
        // reply.
        EXPECT_TRUE(platform::pump_until_done(*client, *call, 10s));
        return call->reply();
    }

    std::unique_ptr<test_support::ContentServer> server;
    std::unique_ptr<platform::HttpClient> client;
};

TEST_F(ContentServerTest, NewestMatchingRouteAnswersAndLimitedRoutesRetire) {
    ASSERT_TRUE(server->route_text("GET", "/r", 200, "general").ok());
    ASSERT_TRUE(server->route({{"path", "/r"}, {"body", "first"}, {"times", 1}}).ok());
    // Routes are tried newest first. ?id=7 meets this one; a plain "r" fails its condition and
    // uses up "first"; from then on only "general" is left, also for id=8.
    ASSERT_TRUE(server->route({{"path", "/r"}, {"body", "with id"}, {"when", {{"query", {{"id", "7"}}}}}}).ok());
    EXPECT_EQ(get("r?id=7").body, "with id");
    EXPECT_EQ(get("r").body, "first");
    EXPECT_EQ(get("r").body, "general");
    EXPECT_EQ(get("r?id=8").body, "general");
    EXPECT_EQ(get("elsewhere").status, 404);

    auto recorded = server->requests();
    ASSERT_TRUE(recorded.ok());
    ASSERT_EQ(recorded->size(), 5u);
    EXPECT_EQ((*recorded)[0].query_value("id"), "7");
    // Routes count from 0 in the order they were added, so 2 is the conditional one.
    EXPECT_EQ((*recorded)[0].route, 2);
    // The 404 request is recorded too, but with no route.
    EXPECT_FALSE((*recorded)[4].route.has_value());
}

TEST_F(ContentServerTest, FolderRoutesServeOnlyFilesInsideTheFolder) {
    const auto root = std::filesystem::path(testing::TempDir()) / ("content-server-folder-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "public" / "sub");
    std::ofstream(root / "public" / "sub" / "a.txt") << "inside";
    // This file really exists one level above the served folder, so a 404 below means refusal and
    // not a missing file.
    std::ofstream(root / "secret.txt") << "outside";
    ASSERT_TRUE(server->route({{"path", "/files/"}, {"match", "prefix"}, {"dir", (root / "public").string()}}).ok());

    EXPECT_EQ(get("files/sub/a.txt").body, "inside");
    // The dots are percent-encoded because an HTTP client may fold a plain ".." away before
    // sending.
    EXPECT_EQ(get("files/%2e%2e/secret.txt").status, 404);
    EXPECT_EQ(get("files/sub/%2E%2E/%2E%2E/secret.txt").status, 404);
    EXPECT_EQ(get("files/").status, 404);
    std::filesystem::remove_all(root);
}

TEST_F(ContentServerTest, RefusesRouteScriptsItDoesNotUnderstand) {
    EXPECT_FALSE(server->route({{"path", "/x"}, {"bodyy", "typo"}}).ok());
    EXPECT_FALSE(server->route({{"path", "x"}}).ok());
    // The file path is absolute, so what is refused is having both a body and a file.
    EXPECT_FALSE(server->route({{"path", "/x"}, {"body", "a"}, {"file", "/etc/hostname"}}).ok());
    EXPECT_FALSE(server->route({{"path", "/x"}, {"file", "relative.txt"}}).ok());
    EXPECT_TRUE(server->route({{"path", "/x"}, {"body", "fine"}}).ok());  // still serving after refusals
    EXPECT_EQ(get("x").body, "fine");
}

}  // namespace
