// The local content server's own rules, checked through the real HTTP
// client: route precedence and conditions, limited routes, folder routes that
// refuse to leave their folder, refused route scripts, requests whose body
// cannot be framed, and the ports a port file keeps across starts.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/http/http_client.h"
#include "support/content_server/content_server.h"
#include "support/content_server/start_for_test.h"
#include "support/temp_folder.h"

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

// What the server answers to `request` sent as is on a fresh connection: the
// bytes it writes until it closes (or 10 s pass).
std::string raw_exchange(int port, const std::string& request) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return "no socket";
    timeval limit{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        char buffer[4096];
        for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return reply;
}

// A body whose length or chunking cannot be read gets a 400, not a dropped
// connection; a body framed well still reaches its route.
TEST_F(ContentServerTest, ABodyWhoseFramingCannotBeReadIsAnsweredWith400) {
    ASSERT_TRUE(server->route({{"method", "POST"}, {"path", "/post"}, {"body", "taken"}}).ok());
    const std::string head = "POST /post HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    struct Case {
        const char* name;
        std::string framing;  // header lines and the body after them
        const char* status;
    };
    const Case cases[] = {
        {"a word", "Content-Length: abc\r\n\r\n", "HTTP/1.1 400"},
        {"digits and more", "Content-Length: 12abc\r\n\r\n", "HTTP/1.1 400"},
        {"hexadecimal", "Content-Length: 0x10\r\n\r\n", "HTTP/1.1 400"},
        {"negative", "Content-Length: -5\r\n\r\n", "HTTP/1.1 400"},
        {"empty", "Content-Length: \r\n\r\n", "HTTP/1.1 400"},
        {"two that disagree", "Content-Length: 3\r\nContent-Length: 4\r\n\r\nabcd", "HTTP/1.1 400"},
        {"a chunk size that is not hexadecimal", "Transfer-Encoding: chunked\r\n\r\nzz\r\nab\r\n0\r\n\r\n",
         "HTTP/1.1 400"},
        {"a number", "Content-Length: 3\r\n\r\nabc", "HTTP/1.1 200"},
        {"the same number twice", "Content-Length: 3\r\nContent-Length: 3\r\n\r\nabc", "HTTP/1.1 200"},
        {"chunks", "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", "HTTP/1.1 200"},
    };
    for (const Case& c : cases) {
        const std::string reply = raw_exchange(server->http_port(), head + c.framing);
        EXPECT_TRUE(reply.starts_with(c.status)) << c.name << ": " << reply.substr(0, 200);
    }
    // The server carries on after each of them.
    EXPECT_EQ(get("elsewhere").status, 404);
}

// A later start with the same port file listens where the last one did; a
// port another program holds meanwhile gives a new one, which the file then
// keeps. Both listeners, plain and TLS, follow the same rule.
TEST(ContentServerPorts, APortFileKeepsThePortsAcrossStartsAndMovesOnlyOffATakenOne) {
    test_support::TempFolder folder;
    test_support::ContentServer::Options options;
    options.port_file = folder.path() + "/ports.json";
    auto read_file = [&] {
        std::ifstream in(options.port_file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    int http_port = 0, https_port = 0;
    {
        auto first = test_support::start_content_server(options);
        ASSERT_NE(first, nullptr);
        http_port = first->http_port();
        https_port = first->https_port();
        EXPECT_NE(read_file().find("\"http_port\": " + std::to_string(http_port)), std::string::npos) << read_file();
        // While the first holds them, a second start cannot have them.
        auto second = test_support::start_content_server(options);
        ASSERT_NE(second, nullptr);
        EXPECT_NE(second->http_port(), http_port);
        EXPECT_NE(second->https_port(), https_port);
        http_port = second->http_port();
        https_port = second->https_port();
        EXPECT_NE(read_file().find("\"http_port\": " + std::to_string(http_port)), std::string::npos) << read_file();
    }
    auto again = test_support::start_content_server(options);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->http_port(), http_port);
    EXPECT_EQ(again->https_port(), https_port);
    // A file that holds no ports, or nonsense, is as none.
    again.reset();
    std::ofstream(options.port_file) << "{\"http_port\": \"80\", \"https_port\": 70000}";
    auto fresh = test_support::start_content_server(options);
    ASSERT_NE(fresh, nullptr);
    EXPECT_GT(fresh->http_port(), 1023);
}

}  // namespace
