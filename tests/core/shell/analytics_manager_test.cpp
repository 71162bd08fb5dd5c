// The analytics recorder against the real content server over TLS: the form
// an upload posts, a failed upload and a hanging server's time-out, through
// the curl adapter and the certificate handler. The logic (quit paths, the
// leftover chain, the recorded file) runs on the fake client in
// analytics_flow_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "base/log.h"
#include "core/input/Oculus_Check.h"
#include "core/shell/AnalyticsManager.h"
#include "core/shell/analytics_prefab.h"
#include "core/story/ScenesManager.h"
#include "engine/world.h"
#include "platform/http/http_client.h"
#include "support/certificate_handlers.h"
#include "support/content_server/content_server.h"
#include "support/content_server/start_for_test.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Used twice: route_status() installs the server's answer under this path and uploads() filters
// the recorded requests by it. If the manager's upload path changes, both uses must follow.
constexpr const char* kRoute = "/api/analyticsApp/analyticsSessionsEventsApp";
constexpr const char* kWhen = "2024-01-02 03:04:05";

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class AnalyticsManagerTest : public ::testing::Test {
protected:
    // The server starts first because make_manager() later takes its address for the manager's
    // domain, and nothing can be posted before that address is known.
    void SetUp() override {
        server_ = test_support::start_content_server();
        ASSERT_NE(server_, nullptr);
        client_ = platform::make_curl_http_client();
        // The client's work is driven from the world's frames, so an upload goes forward while
        // frames run. The lambda holds its own shared pointer, which keeps the client alive as
        // long as the pump is registered.
        world_.add_frame_pump([client = client_] { client->pump(); });
        fs::create_directories(analytics_dir());
    }

    fs::path analytics_dir() const { return fs::path(temp_.path()) / "Analytics"; }
    void leave_file(const std::string& name, const std::string& text) {
        std::ofstream(analytics_dir() / (name + ".json"), std::ios::binary) << text;
    }

    // upload_timeout_ is copied here, so a test that wants another value must set it before this
    // call. online_ is read through the captured pointer at each question and can be changed
    // later.
    AnalyticsManager& make_manager() {
        analytics::AnalyticsServices services;
        services.data_folder = platform::DataFolder::open(temp_.path()).value();
        services.http = client_;
        // The counter goes in by pointer so that a test can tell afterwards that the handler
        // really took part in the TLS connection.
        services.certificate_handler = [this] { return test_support::accept_any_certificate(&certificate_checks_); };
        services.connected = [this] { return online_; };
        services.now = [] { return std::string(kWhen); };
        services.headset_quit_confirmation = [this] { ++headset_confirmations_; };
        services.upload_timeout = upload_timeout_;
        services.session_seed = 42;
        // ScenesManager::ins is static, so a session is created just when none is set. Its story
        // guid is the second half of the event file's name, as in session_id + "&story-7.json".
        if (!ScenesManager::ins) {
            ScenesManager& session = world_.create_object("ScenesManager").add_component<ScenesManager>();
            session.last_opened_guid = "story-7";
        }
        AnalyticsManager& manager = shell::build_analytics_manager(world_, std::move(services));
        manager.current_domain = server_->https_base();
        manager.user_guid = "user-1";
        return manager;
    }

    // Runs frames until `done` or a wall-clock bound passes; true when done.
    template <typename Done>
    bool run_until(Done done, std::chrono::milliseconds limit = 10s) {
        // The bound is real time, not world time: the server answers on its own clock, while each
        // frame moves the world by a fixed 0.02 s however long it really took.
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            // Waits up to 5 ms for network activity, so the loop neither spins at full speed nor
            // delays the next frame for long.
            client_->wait(5ms);
            world_.run_frame(0.02f);
        }
        return true;
    }
    // Zero uploads in flight is also true when none was ever started, so the tests check the file,
    // the log or the requests as well.
    bool settle(AnalyticsManager& manager, std::chrono::milliseconds limit = 10s) {
        return run_until([&] { return manager.uploads_in_flight() == 0; }, limit);
    }
    // Filters by path alone and keeps the recorded order; the method and scheme are left for the
    // test to check.
    std::vector<test_support::RecordedRequest> uploads() {
        auto recorded = server_->requests();
        EXPECT_TRUE(recorded.ok());
        std::vector<test_support::RecordedRequest> posts;
        for (auto& request : *recorded)
            if (request.path == kRoute) posts.push_back(request);
        return posts;
    }
    // The delay key is added just for a positive delay, so an ordinary route carries no delay
    // setting at all.
    void route_status(int status, int delay_ms = 0) {
        nlohmann::json route = {{"method", "POST"}, {"path", kRoute}, {"status", status}, {"body", "ok"}};
        if (delay_ms > 0) route["delay_ms"] = delay_ms;
        ASSERT_TRUE(server_->route(route).ok());
    }

    // Members are destroyed in reverse order: the world goes before the client, the client before
    // the server, and the folder last, after everything that may still use it.
    test_support::TempFolder temp_;
    std::unique_ptr<test_support::ContentServer> server_;
    std::shared_ptr<platform::HttpClient> client_;
    engine::World world_;
    bool online_ = true;
    int certificate_checks_ = 0;
    int headset_confirmations_ = 0;
    std::chrono::milliseconds upload_timeout_ = 10s;
};

TEST_F(AnalyticsManagerTest, ASuccessfulUploadPostsTheFormAndDeletesTheFile) {
    route_status(200);
    AnalyticsManager& manager = make_manager();
    manager.Generate_Session_ID();
    manager.Add_Action("OPEN_HOTSPOT", "ID", "42", "", "");
    const fs::path file = analytics_dir() / (manager.session_id + "&story-7.json");
    // Read before the upload, because a successful upload deletes the file and the posted text has
    // to be compared with what it held.
    const std::string text = slurp(file);
    base::LogCapture log;
    manager.Upload_Analytics("story-7", false);
    ASSERT_TRUE(settle(manager));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(log.contains("Analytics upload complete!"));
    // The second argument to Upload_Analytics was false, so finishing the upload must not end the
    // app.
    EXPECT_FALSE(world_.quit_requested());
    EXPECT_EQ(manager.story_guid, "story-7");
    const auto posts = uploads();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].method, "POST");
    EXPECT_EQ(posts[0].scheme, "https");
    EXPECT_EQ(posts[0].form, (test_support::FieldList{{"session", manager.session_id},
                                                     {"storyGuid", "story-7"},
                                                     {"userGuid", "user-1"},
                                                     {"analytics", text}}));
    // At least one rather than exactly one, as the number of handler calls per connection is not
    // what this test pins down.
    EXPECT_GE(certificate_checks_, 1);
}

TEST_F(AnalyticsManagerTest, AFailedUploadKeepsTheFileAndQuitsWhenAsked) {
    route_status(500);
    AnalyticsManager& manager = make_manager();
    manager.Generate_Session_ID();
    manager.Add_Action("OPEN_HOTSPOT", "ID", "42", "", "");
    const fs::path file = analytics_dir() / (manager.session_id + "&story-7.json");
    base::LogCapture log;
    manager.Upload_Analytics("story-7", true);
    ASSERT_TRUE(settle(manager));
    // The events stay on disk after the 500 answer, so nothing recorded is lost even though the
    // app goes on to quit.
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(log.contains("ANALYTICS ERROR"));
    EXPECT_TRUE(world_.quit_requested());
}

TEST_F(AnalyticsManagerTest, AHangingServerHoldsTheQuitOnlyUntilTheTimeOut) {
    route_status(200, 8000);
    // Must come before make_manager(), which copies the value into the services.
    upload_timeout_ = 500ms;
    AnalyticsManager& manager = make_manager();
    manager.Generate_Session_ID();
    manager.Add_Action("OPEN_HOTSPOT", "ID", "42", "", "");
    base::LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    manager.Upload_Analytics("story-7", true);
    ASSERT_TRUE(run_until([&] { return world_.quit_requested(); }, 5s));
    // The server would answer after 8 s and the time-out is 0.5 s. A quit within 4 s therefore
    // cannot have waited for the answer, and the wide margin leaves room for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
    EXPECT_TRUE(log.contains("ANALYTICS ERROR"));
    EXPECT_TRUE(fs::exists(analytics_dir() / (manager.session_id + "&story-7.json")));
}

}  // namespace
