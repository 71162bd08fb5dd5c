// The readiness poll and the developer download against the local content
// server over the real HTTP client: real replies, a refused request, and a
// download broken off half-way that leaves nothing to play.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/world.h"
#include "lobby/DownloadFilesNotify.h"
#include "lobby/DownloadTestComponents.h"
#include "platform/http/http_client.h"
#include "support/content_server/content_server.h"
#include "support/temp_folder.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Runs lobby components in an engine world against a content server started afresh on plain HTTP
// for each test. A test registers its routes, starts a component, then calls run_until, which
// alternates world frames with short waits on the client until the awaited state shows. The frame
// pump registered in SetUp hands the client's results to the components, so without frames no
// reply would reach them.
class AuxiliaryServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::ContentServer::Options options;
        options.https = false;
        auto started = test_support::ContentServer::start(options);
        ASSERT_TRUE(started.ok()) << started.error().describe();
        server = std::move(*started);
        http = platform::make_curl_http_client();
        // The lambda holds its own shared_ptr, so the client stays alive for as long as the world
        // keeps the pump.
        world.add_frame_pump([client = http] { client->pump(); });
    }
    bool run_until(const std::function<bool()>& done) {
        // Two clocks are at work: the 20 s limit is real time, while each turn moves world time on
        // by 0.1 s. A frame runs before done is asked, and the 5 ms wait gives the sockets time
        // without spinning.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            world.run_frame(0.1f);
            if (done()) return true;
            http->wait(5ms);
        }
        return false;
    }
    // Members are destroyed in reverse order: the world with its components goes first, then the
    // client, the server and last the folder they write to.
    test_support::TempFolder data;
    std::unique_ptr<test_support::ContentServer> server;
    std::shared_ptr<platform::HttpClient> http;
    engine::World world;
};

TEST_F(AuxiliaryServerTest, ReadinessPollReadsRealReplies) {
    ASSERT_TRUE(server->route_text("GET", "/files/queued", 200, R"({"status":"queued"})").ok());
    ASSERT_TRUE(server->route_text("GET", "/files/ready", 200, R"({"status":"ready"})").ok());
    ASSERT_TRUE(server->route_text("GET", "/files/broken", 500, "Internal Server Error").ok());
    auto& notify = world.create_object("DownloadFilesNotify").add_component<DownloadFilesNotify>(http);
    auto& ready = world.create_object("ready");
    auto& not_ready = world.create_object("not_ready");
    notify.story_ready_msg_popup = ready.weak();
    notify.story_is_not_ready_popup = not_ready.weak();
    world.run_frame(0.1f);
    struct Case {
        const char* path;
        bool is_ready;
    };
    for (const Case& c : {Case{"files/queued", false}, Case{"files/ready", true}, Case{"files/broken", false}}) {
        // Both popups start opposite to the expected result, so a check that changed nothing would
        // fail.
        ready.set_active(!c.is_ready);
        not_ready.set_active(c.is_ready);
        notify.Is_Download_Ready_Check(server->http_base() + c.path);
        ASSERT_TRUE(run_until([&] { return !notify.checking_status; })) << c.path;
        EXPECT_EQ(ready.active_self(), c.is_ready) << c.path;
        EXPECT_EQ(not_ready.active_self(), !c.is_ready) << c.path;
    }
    // Nothing listens on this port: a transport failure is not ready either.
    ready.set_active(true);
    notify.Is_Download_Ready_Check("http://127.0.0.1:9/files/ready");
    ASSERT_TRUE(run_until([&] { return !notify.checking_status; }));
    EXPECT_FALSE(ready.active_self());
    EXPECT_TRUE(not_ready.active_self());
}

TEST_F(AuxiliaryServerTest, SimpleDownloadPlaysOnlyACompleteFile) {
    int played = 0;
    auto play = [&](const std::string&, bool, float) { ++played; };
    // The connection closes after 1000 of the 4000 body bytes, so the transfer starts well and
    // then ends short.
    ASSERT_TRUE(server->route({{"method", "GET"}, {"path", "/broken.mp3"}, {"body", std::string(4000, 'x')},
                               {"close_after_bytes", 1000}})
                    .ok());
    auto& broken = world.create_object("broken").add_component<SimpleDownload>(http, data.path(), play);
    broken.url = server->http_base() + "broken.mp3";
    world.run_frame(0.1f);
    // A false downloading flag alone could also mean that the transfer has not begun, so world
    // time must pass 1.2 s as well.
    ASSERT_TRUE(run_until([&] { return world.time() > 1.2f && !broken.downloading; }));
    EXPECT_EQ(played, 0);
    // The next component uses the same folder and file name, so a leftover here could be taken for
    // its finished download.
    EXPECT_FALSE(fs::exists(data.path() + "/test.mp3"));

    ASSERT_TRUE(server->route_text("GET", "/test.mp3", 200, "ID3 tiny").ok());
    auto& good = world.create_object("good").add_component<SimpleDownload>(http, data.path(), play);
    good.url = server->http_base() + "test.mp3";
    ASSERT_TRUE(run_until([&] { return played == 1; }));
    std::ifstream in(data.path() + "/test.mp3", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "ID3 tiny");
}

}  // namespace
