// The libcurl client against the real test content server over loopback:
// round trips, error classes, downloads that never leave a half file, time-outs
// and the bounded synchronous GET.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "platform/http/http_client.h"
#include "support/content_server/content_server.h"
#include "support/content_server/start_for_test.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Reads in binary mode so that the bytes compare unchanged. A file that cannot be opened gives an
// empty string, not an error, so a comparison means something only against data known not to be
// empty.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Makes repeatable test data in which a lost, doubled or shifted block shows up. With i * 131
// alone the bytes would repeat every 256 positions; the i / 7 term stretches that to 896. For i =
// 7 the sum is 917 + 1 = 918, and the low byte is 150. The first byte is zero, so code that stops
// at a null byte fails too.
std::string pattern_bytes(std::size_t size) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) { data[i] = static_cast<char>((i * 131 + i / 7) & 0xFF); }
    return data;
}

std::vector<std::string> folder_entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) { names.push_back(entry.path().filename().string()); }
    // The directory iterator promises no order, so the names are sorted to let tests compare them
    // with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// Gives each test a plain HTTP server, a client and an empty folder. Nothing moves by itself: a
// test sends through the client and then pumps it until the call has ended.
class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = test_support::start_content_server(test_support::plain_http());
        ASSERT_NE(server, nullptr);
        client = platform::make_curl_http_client();
        // The process id keeps runs of the same test from other build folders apart.
        folder = fs::path(testing::TempDir()) /
                 ("http-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                  std::to_string(::getpid()));
        // A process id can come round again, so a folder left by an earlier run that died is
        // cleared before use.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }

    void TearDown() override { fs::remove_all(folder); }

    // The path is given without a leading slash because the base address ends in one: "api/thing"
    // reaches the route "/api/thing".
    platform::HttpRequest get(const std::string& path) {
        platform::HttpRequest request;
        request.url = server->http_base() + path;
        return request;
    }

    // Pumps until the call has ended, so the tests can read outcome() and reply() directly
    // afterwards. Calls that need callbacks or a look at the state before the end use the client
    // itself instead.
    std::shared_ptr<platform::HttpCall> run(platform::HttpRequest request) {
        auto call = client->send(std::move(request));
        EXPECT_TRUE(platform::pump_until_done(*client, *call, 20s));
        return call;
    }

    // The stream is a temporary and closes at the end of the statement, so the data is in the file
    // before the path is handed to a server route.
    fs::path write_fixture(const std::string& name, const std::string& data) {
        const fs::path path = folder / name;
        std::ofstream(path, std::ios::binary) << data;
        return path;
    }

    std::unique_ptr<test_support::ContentServer> server;
    // Members are destroyed in reverse order, so the client goes before the server and ends its
    // open transfers while the server still exists.
    std::unique_ptr<platform::HttpClient> client;
    fs::path folder;
};

TEST_F(HttpClientTest, GetSendsHeadersAndQueryAndReadsTheReply) {
    ASSERT_TRUE(server->route({{"path", "/api/thing"},
                               {"status", 201},
                               {"headers", {{"X-Reply", "yes"}}},
                               {"body", "reply text"}})
                    .ok());
    // The query is written in encoded form, because the address is passed on as it is; the
    // server's decoded view of "a%20b" is checked below as "a b".
    auto request = get("api/thing?id=a%20b&x=1");
    request.headers = {{"User-Agent", "zarn360player"}, {"X-Token", "t-1"}};
    auto call = run(request);

    ASSERT_TRUE(call->ok()) << call->outcome().error().describe();
    // Any 2xx status should count as success, so the route answers 201 instead of the usual 200.
    EXPECT_EQ(call->reply().status, 201);
    EXPECT_EQ(call->reply().body, "reply text");
    // Header names have no case in HTTP: the reply carries "X-Reply" and is looked up in lower
    // case.
    EXPECT_EQ(call->reply().header("x-reply"), "yes");

    auto recorded = server->requests();
    ASSERT_TRUE(recorded.ok());
    ASSERT_EQ(recorded->size(), 1u);
    const auto& seen = recorded->front();
    EXPECT_EQ(seen.method, "GET");
    EXPECT_EQ(seen.path, "/api/thing");
    EXPECT_EQ(seen.query_value("id"), "a b");
    EXPECT_EQ(seen.header("user-agent"), "zarn360player");
    EXPECT_EQ(seen.header("X-Token"), "t-1");
}

TEST_F(HttpClientTest, PostSendsEncodedFormFieldsThatArriveUnchanged) {
    ASSERT_TRUE(server->route({{"method", "POST"}, {"path", "/api/login"}, {"body", "{\"message\":\"success\"}"}}).ok());
    platform::HttpRequest request = get("api/login");
    request.method = platform::HttpMethod::Post;
    // Holds characters with a meaning of their own in a form body: an unencoded & would end the
    // field, + would turn into a space and % would start an escape. The last two bytes are one
    // UTF-8 character, which must be encoded byte by byte.
    const std::string awkward = "p@ss w&rd=+%\xC3\xA9";
    request.form = {{"name", "anna"}, {"password", awkward}, {"empty", ""}};
    auto call = run(request);
    ASSERT_TRUE(call->ok()) << call->outcome().error().describe();
    EXPECT_EQ(call->reply().body, "{\"message\":\"success\"}");

    auto recorded = server->requests();
    ASSERT_TRUE(recorded.ok());
    ASSERT_EQ(recorded->size(), 1u);
    const auto& seen = recorded->front();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.header("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(seen.form_value("name"), "anna");
    EXPECT_EQ(seen.form_value("password"), awkward);
    EXPECT_EQ(seen.form_value("empty"), "");
}

TEST_F(HttpClientTest, RepliesOfEveryShapeArriveWhole) {
    const std::string body = pattern_bytes(200000);
    // The route description is JSON, whose strings cannot hold arbitrary bytes, so the body
    // travels as base64.
    const std::string base64 = [&] {
        static constexpr char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        // Joins three bytes into 24 bits and cuts them into four 6-bit table indexes. 200000 bytes
        // are 66666 full groups and 2 bytes over, so the last group ends in one '=' and the text
        // is 266668 characters long.
        for (std::size_t i = 0; i < body.size(); i += 3) {
            // The casts to an unsigned byte matter: where char is signed, a byte above 127 would
            // be negative and its sign bits would spill over the rest of the group.
            const std::uint32_t n = (static_cast<std::uint8_t>(body[i]) << 16) |
                                    (i + 1 < body.size() ? static_cast<std::uint8_t>(body[i + 1]) << 8 : 0) |
                                    (i + 2 < body.size() ? static_cast<std::uint8_t>(body[i + 2]) : 0);
            out += table[(n >> 18) & 63];
            out += table[(n >> 12) & 63];
            out += i + 1 < body.size() ? table[(n >> 6) & 63] : '=';
            out += i + 2 < body.size() ? table[n & 63] : '=';
        }
        return out;
    }();
    struct Shape {
        const char* name;
        nlohmann::json faults;
    };
    // The same body is sent in different framings: 7000-byte chunks give 28 full ones and a last
    // one of 4000, and 50000-byte pieces give four with pauses between them.
    const Shape shapes[] = {
        {"plain", nlohmann::json::object()},
        {"chunked", {{"chunked", true}, {"chunk_bytes", 7000}}},
        {"no-length", {{"no_content_length", true}}},
        {"pieces", {{"piece_bytes", 50000}, {"piece_delay_ms", 20}}},
    };
    for (const Shape& shape : shapes) {
        // Starts from a copy of the shape's settings and adds a path of its own, so no shape can
        // be answered by the route of another.
        nlohmann::json route = shape.faults;
        route["path"] = std::string("/shape/") + shape.name;
        route["body_base64"] = base64;
        ASSERT_TRUE(server->route(route).ok());
        auto call = run(get(std::string("shape/") + shape.name));
        ASSERT_TRUE(call->ok()) << shape.name << ": " << call->outcome().error().describe();
        EXPECT_EQ(call->reply().body, body) << shape.name;
    }
    // A 200 with no bytes must be a success with an empty body, not be taken for a broken
    // transfer.
    ASSERT_TRUE(server->route({{"path", "/empty"}, {"body", ""}}).ok());
    auto empty = run(get("empty"));
    EXPECT_TRUE(empty->ok());
    EXPECT_EQ(empty->reply().status, 200);
    EXPECT_TRUE(empty->reply().body.empty());
}

TEST_F(HttpClientTest, FailuresAreClassifiedAndNeverSuccess) {
    ASSERT_TRUE(server->route_text("GET", "/missing", 404, "Wrong Name").ok());
    ASSERT_TRUE(server->route_text("GET", "/broken", 500, "").ok());
    ASSERT_TRUE(server->route({{"path", "/cut"}, {"body", std::string(1000, 'x')}, {"close_after_bytes", 100}}).ok());
    ASSERT_TRUE(server->route({{"path", "/drop"}, {"drop", true}}).ok());
    ASSERT_TRUE(server->route({{"path", "/big"}, {"body", std::string(5000, 'x')}}).ok());

    // An HTTP error carries both sides: outcome() holds the error while reply() still gives the
    // status and the body.
    auto missing = run(get("missing"));
    EXPECT_FALSE(missing->ok());
    EXPECT_EQ(missing->outcome().error().kind, base::ErrorKind::HttpStatus);
    EXPECT_EQ(missing->reply().status, 404);
    EXPECT_EQ(missing->reply().body, "Wrong Name");  // the server's own text stays readable

    auto broken = run(get("broken"));
    EXPECT_EQ(broken->outcome().error().kind, base::ErrorKind::HttpStatus);

    // The reply breaks off early. The bytes that did arrive must not pass for a complete body.
    auto cut = run(get("cut"));
    ASSERT_FALSE(cut->ok());
    EXPECT_EQ(cut->outcome().error().kind, base::ErrorKind::Network);

    auto dropped = run(get("drop"));
    ASSERT_FALSE(dropped->ok());
    EXPECT_EQ(dropped->outcome().error().kind, base::ErrorKind::Network);

    auto big_request = get("big");
    // The body is five times the limit. The call must fail with TooLarge instead of returning the
    // first 1000 bytes as if they were everything.
    big_request.max_body_bytes = 1000;
    auto big = run(big_request);
    ASSERT_FALSE(big->ok());
    EXPECT_EQ(big->outcome().error().kind, base::ErrorKind::TooLarge);

    platform::HttpRequest refused;
    refused.url = "http://127.0.0.1:1/";  // nothing listens on port 1 here
    auto no_server = run(refused);
    ASSERT_FALSE(no_server->ok());
    EXPECT_EQ(no_server->outcome().error().kind, base::ErrorKind::Network);

    platform::HttpRequest odd;
    // A scheme the client does not take is a mistake in the request, so the kind differs from the
    // connection failure above.
    odd.url = "gopher://127.0.0.1/";
    auto unsupported = run(odd);
    ASSERT_FALSE(unsupported->ok());
    EXPECT_EQ(unsupported->outcome().error().kind, base::ErrorKind::InvalidArgument);
}

TEST_F(HttpClientTest, ServersCannotSteerRequestsOffHttp) {
    // A reply may redirect to another web address, never to a local file.
    const fs::path secret = write_fixture("secret.txt", "local only");
    ASSERT_TRUE(server->route({{"path", "/to-file"}, {"status", 302}, {"headers", {{"Location", "file://" + secret.string()}}}, {"body", ""}}).ok());
    ASSERT_TRUE(server->route_text("GET", "/landed", 200, "landed").ok());
    ASSERT_TRUE(server->route({{"path", "/to-web"}, {"status", 302}, {"headers", {{"Location", server->http_base() + "landed"}}}, {"body", ""}}).ok());

    // Shows first that redirects are followed at all; without this the refusal of the file address
    // below would prove nothing.
    auto redirected = run(get("to-web"));
    ASSERT_TRUE(redirected->ok()) << redirected->outcome().error().describe();
    EXPECT_EQ(redirected->reply().body, "landed");

    auto to_file = run(get("to-file"));
    EXPECT_FALSE(to_file->ok());
    EXPECT_EQ(to_file->reply().body.find("local only"), std::string::npos);
    // The download gets a folder of its own because the main one already holds secret.txt, and the
    // check below wants it completely empty.
    fs::create_directories(folder / "out");
    auto download = client->download(get("to-file"), folder / "out" / "copy.txt");
    ASSERT_TRUE(platform::pump_until_done(*client, *download, 20s));
    EXPECT_FALSE(download->ok());
    EXPECT_TRUE(folder_entries(folder / "out").empty());

    // Header text with a line break could add headers of its own: refused before sending.
    auto injected = get("landed");
    injected.headers = {{"User-Agent", "zarn360player\r\nX-Injected: 1"}};
    auto refused = run(injected);
    ASSERT_FALSE(refused->ok());
    EXPECT_EQ(refused->outcome().error().kind, base::ErrorKind::InvalidArgument);
    auto recorded = server->requests();
    ASSERT_TRUE(recorded.ok());
    for (const auto& seen : *recorded) { EXPECT_FALSE(seen.header("X-Injected").has_value()); }
    EXPECT_EQ(recorded->size(), 4u);  // to-web, landed, to-file twice; nothing for the refused one
}

TEST_F(HttpClientTest, TimeOutsEndSilentAndStalledTransfers) {
    ASSERT_TRUE(server->route({{"path", "/silent"}, {"delay_ms", 20000}, {"body", "late"}}).ok());
    ASSERT_TRUE(server->route({{"path", "/stall"}, {"stall_after_headers_ms", 20000}, {"body", "never"}}).ok());

    auto silent = get("silent");
    silent.timeouts.total = 400ms;
    // Zeroes the stall limit so that the total limit is the one put to the test here.
    silent.timeouts.stall = 0ms;
    const auto started = std::chrono::steady_clock::now();
    auto total = run(silent);
    ASSERT_FALSE(total->ok());
    EXPECT_EQ(total->outcome().error().kind, base::ErrorKind::Timeout);

    auto stalled = get("stall");
    // This time the stall limit is short and the total keeps its default, so the other limit has
    // to end the call.
    stalled.timeouts.stall = 400ms;
    auto stall = run(stalled);
    ASSERT_FALSE(stall->ok());
    EXPECT_EQ(stall->outcome().error().kind, base::ErrorKind::Timeout);
    // Covers both requests together. The two limits add up to 800 ms, while waiting for the server
    // would take 20 s for each, so 10 s leaves room for a slow machine and still tells the two
    // apart.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

TEST_F(HttpClientTest, CompletionArrivesOnlyInPumpAndExactlyOnce) {
    ASSERT_TRUE(server->route_text("GET", "/a", 200, "a").ok());
    auto call = client->send(get("a"));
    int completions = 0;
    call->on_complete([&](const platform::HttpCall& done) {
        ++completions;
        EXPECT_TRUE(done.ok());
    });
    // Nothing has been pumped yet, so the call must still be open, even if the server has already
    // answered.
    EXPECT_FALSE(call->done());
    EXPECT_EQ(completions, 0);
    ASSERT_TRUE(platform::pump_until_done(*client, *call, 10s));
    // One more pump after the end must not run the callback a second time.
    client->pump();
    EXPECT_EQ(completions, 1);
    int late = 0;
    call->on_complete([&](const platform::HttpCall&) { ++late; });  // registered after the end: runs at once
    EXPECT_EQ(late, 1);

    // A handle the caller drops still completes (fire-and-forget requests).
    std::weak_ptr<platform::HttpCall> dropped = client->send(get("a"));
    EXPECT_EQ(client->active_count(), 1u);
    // The client now holds the only strong reference to the call. The loop is bounded at 500 waits
    // of up to 20 ms, about 10 s, so a call that never ends fails the test instead of hanging it.
    for (int i = 0; i < 500 && client->active_count() > 0; ++i) {
        client->wait(20ms);
        client->pump();
    }
    EXPECT_EQ(client->active_count(), 0u);
    // Once the call has ended the client must let go of it, or forgotten requests would pile up.
    EXPECT_TRUE(dropped.expired());
    auto recorded = server->requests();
    ASSERT_TRUE(recorded.ok());
    // The dropped request really reached the server, so it was carried out and not quietly
    // abandoned with its handle.
    EXPECT_EQ(recorded->size(), 2u);
}

TEST_F(HttpClientTest, DownloadReportsProgressAndPlacesTheWholeFile) {
    // 6 MiB sent in 1 MiB pieces, 30 ms apart, spread the transfer out so that progress is
    // reported more than once.
    const std::string data = pattern_bytes(6 << 20);
    const fs::path source = write_fixture("source.bin", data);
    ASSERT_TRUE(server->route({{"path", "/files/story.zip"}, {"file", source.string()}, {"piece_bytes", 1 << 20}, {"piece_delay_ms", 30}})
                    .ok());
    fs::create_directories(folder / "out");
    const fs::path target = folder / "out" / "story.zip";
    auto call = client->download(get("files/story.zip"), target);
    std::vector<platform::HttpProgress> seen;
    call->on_progress([&](const platform::HttpProgress& p) { seen.push_back(p); });
    ASSERT_TRUE(platform::pump_until_done(*client, *call, 30s));
    ASSERT_TRUE(call->ok()) << call->outcome().error().describe();

    EXPECT_EQ(read_file(target), data);
    EXPECT_EQ(folder_entries(folder / "out"), std::vector<std::string>{"story.zip"});  // no temporary left
    ASSERT_GE(seen.size(), 2u);
    // Equal values are allowed, since a report may come without new bytes; going backwards is not.
    for (std::size_t i = 1; i < seen.size(); ++i) { EXPECT_GE(seen[i].received, seen[i - 1].received); }
    EXPECT_EQ(seen.back().received, data.size());
    ASSERT_TRUE(seen.back().total.has_value());
    EXPECT_EQ(*seen.back().total, data.size());
    EXPECT_TRUE(call->reply().body.empty());  // bytes went to the file, not to memory
}

TEST_F(HttpClientTest, FailedDownloadsLeaveNoTargetFile) {
    const std::string data = pattern_bytes(1 << 20);
    const fs::path source = write_fixture("source.bin", data);
    // Closes after 524288 of 1048576 bytes, so a large part of the file has been received when the
    // transfer fails.
    ASSERT_TRUE(server->route({{"path", "/cut.zip"}, {"file", source.string()}, {"close_after_bytes", data.size() / 2}}).ok());
    ASSERT_TRUE(server->route_text("GET", "/404.zip", 404, "no such story").ok());
    ASSERT_TRUE(server->route({{"path", "/stall.zip"}, {"file", source.string()}, {"stall_after_headers_ms", 20000}}).ok());
    ASSERT_TRUE(server->route({{"path", "/chunked-cut.zip"}, {"file", source.string()}, {"chunked", true}, {"close_after_bytes", 1000}}).ok());
    fs::create_directories(folder / "out");

    struct Case {
        const char* path;
        base::ErrorKind kind;
    };
    const Case cases[] = {
        {"cut.zip", base::ErrorKind::Network},
        {"404.zip", base::ErrorKind::HttpStatus},
        {"stall.zip", base::ErrorKind::Timeout},
        {"chunked-cut.zip", base::ErrorKind::Network},
    };
    for (const Case& c : cases) {
        const fs::path target = folder / "out" / c.path;
        auto request = get(c.path);
        // Applies to all four cases, but only the stalled route stays quiet long enough to reach
        // it; the others fail on their own first.
        request.timeouts.stall = 500ms;
        auto call = client->download(request, target);
        ASSERT_TRUE(platform::pump_until_done(*client, *call, 20s)) << c.path;
        ASSERT_FALSE(call->ok()) << c.path;
        EXPECT_EQ(call->outcome().error().kind, c.kind) << c.path << ": " << call->outcome().error().describe();
        // Looks at the whole folder and not just the target, so a forgotten partial file fails the
        // test too. It also means that each case starts from an empty folder.
        EXPECT_TRUE(folder_entries(folder / "out").empty()) << c.path;
    }

    // An older file at the target survives a failed replacement.
    const fs::path kept = folder / "out" / "404.zip";
    // The old file takes the place of a target whose download ends in 404, so the error page must
    // neither replace nor empty it.
    std::ofstream(kept) << "old story";
    auto again = client->download(get("404.zip"), kept);
    ASSERT_TRUE(platform::pump_until_done(*client, *again, 20s));
    EXPECT_FALSE(again->ok());
    EXPECT_EQ(read_file(kept), "old story");

    // A target folder that does not exist fails as an Io error, delivered like any other end.
    auto nowhere = client->download(get("cut.zip"), folder / "absent" / "x.zip");
    // ok() is false as long as a call is open, so this holds even though the failure is delivered
    // only by the pumping below.
    EXPECT_FALSE(nowhere->ok());
    ASSERT_TRUE(platform::pump_until_done(*client, *nowhere, 5s));
    // The route for cut.zip would give a Network error. Io shows that the missing folder decided
    // the outcome.
    EXPECT_EQ(nowhere->outcome().error().kind, base::ErrorKind::Io);
}

// A process killed in the middle of a download leaves its partial file under
// the one name the next download of the same target takes over: after the
// restart only the complete file is there.
TEST_F(HttpClientTest, APartialFileOfAKilledDownloadIsGoneAfterTheNextDownload) {
    const std::string data = pattern_bytes(4 << 20);
    const fs::path source = write_fixture("source.bin", data);
    // 4 MiB in pieces of 65536 bytes are 64 pieces, and 50 ms between them make about 3.2 s: ample
    // time to kill the child midway.
    ASSERT_TRUE(server->route({{"path", "/slow.zip"}, {"file", source.string()}, {"piece_bytes", 65536}, {"piece_delay_ms", 50}}).ok());
    ASSERT_TRUE(server->route({{"path", "/fast.zip"}, {"file", source.string()}}).ok());
    fs::create_directories(folder / "out");
    const fs::path target = folder / "out" / "story.zip";
    // The partial file sits beside its target under a fixed name. With a different name per run,
    // killed downloads would leave files that no later download cleans up.
    const fs::path part = target.string() + ".part";

    for (int kill = 0; kill < 3; ++kill) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child makes its own client because a connection set up before fork() would be
            // shared with the parent. It leaves with _exit so that the fixture's TearDown does not
            // run in the child and delete the folder the parent is watching.
            auto own = platform::make_curl_http_client();
            auto call = own->download(get("slow.zip"), target);
            platform::pump_until_done(*own, *call, 60s);
            ::_exit(0);
        }
        // Killed once bytes have landed, long before the 4 MiB are in.
        std::error_code error;
        // Checks about once a millisecond, for some 20 s at the longest, until the partial file
        // has content. Killing earlier could leave nothing behind to test with.
        for (int i = 0; i < 20000 && !(fs::exists(part, error) && fs::file_size(part, error) > 0); ++i) {
            std::this_thread::sleep_for(1ms);
        }
        ::kill(child, SIGKILL);
        int status = 0;
        // Waiting for the child makes sure it is gone before the next round, so two processes
        // never write the same partial file.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the download ended before it was killed";
        // The list stays at one name in all three rounds: a new download takes over the leftover
        // instead of adding a file beside it.
        EXPECT_EQ(folder_entries(folder / "out"), std::vector<std::string>{"story.zip.part"}) << kill;
    }

    // The fixture's client stands for the program after its restart. It fetches the same content
    // into the same target, so it meets the leftover of the last killed child.
    auto call = client->download(get("fast.zip"), target);
    ASSERT_TRUE(platform::pump_until_done(*client, *call, 30s));
    ASSERT_TRUE(call->ok()) << call->outcome().error().describe();
    EXPECT_EQ(read_file(target), data);
    EXPECT_EQ(folder_entries(folder / "out"), std::vector<std::string>{"story.zip"});
}

// While one download writes its partial file, a second one to the same
// target fails instead of writing into it.
TEST_F(HttpClientTest, ASecondDownloadToTheSameTargetWaitsItsTurn) {
    const std::string data = pattern_bytes(1 << 20);
    const fs::path source = write_fixture("source.bin", data);
    // 16 pieces with 20 ms between them take about 300 ms, so the first download is still running
    // when the second one is started.
    ASSERT_TRUE(server->route({{"path", "/slow.zip"}, {"file", source.string()}, {"piece_bytes", 65536}, {"piece_delay_ms", 20}}).ok());
    fs::create_directories(folder / "out");
    const fs::path target = folder / "out" / "story.zip";
    auto first = client->download(get("slow.zip"), target);
    auto second = client->download(get("slow.zip"), target);
    // Both calls belong to one client, so pumping for the second also moves the first along.
    ASSERT_TRUE(platform::pump_until_done(*client, *second, 10s));
    ASSERT_FALSE(second->ok());
    EXPECT_EQ(second->outcome().error().kind, base::ErrorKind::Io);
    ASSERT_TRUE(platform::pump_until_done(*client, *first, 30s));
    ASSERT_TRUE(first->ok()) << first->outcome().error().describe();
    // The refused download must not clean up the partial file of the first one; if it did, the
    // first could not finish with the right content.
    EXPECT_EQ(read_file(target), data);
    EXPECT_EQ(folder_entries(folder / "out"), std::vector<std::string>{"story.zip"});
}

TEST_F(HttpClientTest, CancelledDownloadLeavesNoFileAndCompletesOnce) {
    const std::string data = pattern_bytes(4 << 20);
    const fs::path source = write_fixture("source.bin", data);
    ASSERT_TRUE(server->route({{"path", "/slow.zip"}, {"file", source.string()}, {"piece_bytes", 65536}, {"piece_delay_ms", 50}}).ok());
    fs::create_directories(folder / "out");
    auto call = client->download(get("slow.zip"), folder / "out" / "slow.zip");
    int completions = 0;
    call->on_complete([&](const platform::HttpCall&) { ++completions; });
    // Cancels from inside a callback, so the client has to cope with a call that ends while it is
    // reporting on it. The lambda takes the handle by reference; a copied shared_ptr would make
    // the call own itself.
    call->on_progress([&](const platform::HttpProgress&) { call->cancel(); });
    // Pumps by hand, for at most about 10 s, since the call ends through its own callback in the
    // middle of a pump.
    for (int i = 0; i < 500 && !call->done(); ++i) {
        client->wait(20ms);
        client->pump();
    }
    ASSERT_TRUE(call->done());
    EXPECT_EQ(call->outcome().error().kind, base::ErrorKind::Cancelled);
    EXPECT_TRUE(folder_entries(folder / "out").empty());
    // Further pumps must not deliver the end again, neither from the cancel nor from data that was
    // still on its way.
    client->pump();
    client->pump();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(client->active_count(), 0u);
}

TEST_F(HttpClientTest, ClientShutdownEndsDownloadsAndRemovesPartialFiles) {
    const fs::path source = write_fixture("source.bin", pattern_bytes(1 << 20));
    // 256 pieces at 100 ms each would take over 25 s, while the loop below runs for about 400 ms
    // at most, so the transfer is certain to be open when the client goes.
    ASSERT_TRUE(server->route({{"path", "/slow.zip"}, {"file", source.string()}, {"piece_bytes", 4096}, {"piece_delay_ms", 100}}).ok());
    fs::create_directories(folder / "out");
    auto call = client->download(get("slow.zip"), folder / "out" / "slow.zip");
    for (int i = 0; i < 20; ++i) {
        client->wait(20ms);
        client->pump();
    }
    // Destroying the client is the one case here where a call ends without pump(): nobody could
    // pump it afterwards, and a caller holding the handle would wait for ever.
    client.reset();
    EXPECT_TRUE(call->done());
    EXPECT_EQ(call->outcome().error().kind, base::ErrorKind::Cancelled);
    EXPECT_TRUE(folder_entries(folder / "out").empty());
    call->cancel();  // harmless once the client is gone
}

TEST_F(HttpClientTest, PrefixGetReadsUntilTheLimitOrTheEnd) {
    // The markup is 60 characters long, so an 80-byte prefix takes in all of it and 20 of the 500
    // fillers; a wrong cut would show in the comparison.
    const std::string page = "<!DOCTYPE html><html><head><title>probe</title></head><body>" + std::string(500, 'x');
    // Pieces of 10 bytes mean that at least eight must be gathered before the limit is reached.
    ASSERT_TRUE(server->route({{"path", "/long"}, {"body", page}, {"piece_bytes", 10}, {"piece_delay_ms", 15}}).ok());
    ASSERT_TRUE(server->route({{"path", "/short"}, {"body", "<!DOCTYPE html>ok"}}).ok());
    ASSERT_TRUE(server->route_text("GET", "/gone", 503, "<!DOCTYPE html>").ok());
    ASSERT_TRUE(server->route({{"path", "/silent"}, {"delay_ms", 20000}}).ok());

    // get_prefix blocks until it has a result, so there is no call handle and nothing to pump.
    auto long_page = client->get_prefix(get("long"), 80);
    ASSERT_TRUE(long_page.ok()) << long_page.error().describe();
    EXPECT_EQ(long_page->status, 200);
    EXPECT_EQ(long_page->body, page.substr(0, 80));  // many small reads, one result

    auto short_page = client->get_prefix(get("short"), 80);
    ASSERT_TRUE(short_page.ok());
    // The body ends after 17 bytes. Reaching the end before the limit is a success, not a cut
    // transfer.
    EXPECT_EQ(short_page->body, "<!DOCTYPE html>ok");

    // The body looks like a proper page, but the 503 status must win over it.
    auto gone = client->get_prefix(get("gone"), 80);
    ASSERT_FALSE(gone.ok());
    EXPECT_EQ(gone.error().kind, base::ErrorKind::HttpStatus);

    auto silent = get("silent");
    // As the call blocks its caller, the total limit is what keeps a silent server from holding it
    // for the full 20 s.
    silent.timeouts.total = 500ms;
    const auto started = std::chrono::steady_clock::now();
    auto timed_out = client->get_prefix(silent, 80);
    ASSERT_FALSE(timed_out.ok());
    EXPECT_EQ(timed_out.error().kind, base::ErrorKind::Timeout);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

TEST_F(HttpClientTest, FileAddressesReadAndDownloadLocalFiles) {
    const fs::path source = write_fixture("clip.mp3", pattern_bytes(300000));
    platform::HttpRequest request;
    // Here the caller itself names the file, which is allowed; a server's redirect to such an
    // address is refused.
    request.url = "file://" + source.string();
    auto call = run(request);
    ASSERT_TRUE(call->ok()) << call->outcome().error().describe();
    EXPECT_EQ(call->reply().body, read_file(source));

    auto copy = client->download(request, folder / "copy.mp3");
    ASSERT_TRUE(platform::pump_until_done(*client, *copy, 10s));
    ASSERT_TRUE(copy->ok());
    EXPECT_EQ(read_file(folder / "copy.mp3"), read_file(source));

    platform::HttpRequest missing;
    missing.url = "file://" + (folder / "nothing.mp3").string();
    auto absent = run(missing);
    ASSERT_FALSE(absent->ok());
    // A missing local file has a kind of its own, so callers can tell it from a network that does
    // not work.
    EXPECT_EQ(absent->outcome().error().kind, base::ErrorKind::NotFound);
}

}  // namespace
