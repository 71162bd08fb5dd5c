// The analytics recorder against the test content server: the recorded file,
// uploads and their quit paths, the leftover chain and the session id.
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
#include "support/content_server/content_server.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kRoute = "/api/analyticsApp/analyticsSessionsEventsApp";
constexpr const char* kWhen = "2024-01-02 03:04:05";

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Accepts the test server's self-signed certificate and counts its checks.
class CountingHandler : public platform::CertificateHandler {
public:
    explicit CountingHandler(int* count) : count_(count) {}
    bool ValidateCertificate(const std::vector<std::uint8_t>& der) override {
        ++*count_;
        return !der.empty();
    }

private:
    int* count_;
};

class AnalyticsManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto started = test_support::ContentServer::start();
        ASSERT_TRUE(started.ok()) << started.error().describe();
        server_ = std::move(*started);
        client_ = platform::make_curl_http_client();
        world_.add_frame_pump([client = client_] { client->pump(); });
        fs::create_directories(analytics_dir());
    }

    fs::path analytics_dir() const { return fs::path(temp_.path()) / "Analytics"; }
    void leave_file(const std::string& name, const std::string& text) {
        std::ofstream(analytics_dir() / (name + ".json"), std::ios::binary) << text;
    }

    AnalyticsManager& make_manager() {
        analytics::AnalyticsServices services;
        services.data_folder = platform::DataFolder::open(temp_.path()).value();
        services.http = client_;
        services.certificate_handler = [this] { return std::make_shared<CountingHandler>(&certificate_checks_); };
        services.connected = [this] { return online_; };
        services.now = [] { return std::string(kWhen); };
        services.headset_quit_confirmation = [this] { ++headset_confirmations_; };
        services.upload_timeout = upload_timeout_;
        services.session_seed = 42;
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
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            client_->wait(5ms);
            world_.run_frame(0.02f);
        }
        return true;
    }
    bool settle(AnalyticsManager& manager, std::chrono::milliseconds limit = 10s) {
        return run_until([&] { return manager.uploads_in_flight() == 0; }, limit);
    }
    std::vector<test_support::RecordedRequest> uploads() {
        auto recorded = server_->requests();
        EXPECT_TRUE(recorded.ok());
        std::vector<test_support::RecordedRequest> posts;
        for (auto& request : *recorded)
            if (request.path == kRoute) posts.push_back(request);
        return posts;
    }
    void route_status(int status, int delay_ms = 0) {
        nlohmann::json route = {{"method", "POST"}, {"path", kRoute}, {"status", status}, {"body", "ok"}};
        if (delay_ms > 0) route["delay_ms"] = delay_ms;
        ASSERT_TRUE(server_->route(route).ok());
    }

    test_support::TempFolder temp_;
    std::unique_ptr<test_support::ContentServer> server_;
    std::shared_ptr<platform::HttpClient> client_;
    engine::World world_;
    bool online_ = true;
    int certificate_checks_ = 0;
    int headset_confirmations_ = 0;
    std::chrono::milliseconds upload_timeout_ = 10s;
};

TEST_F(AnalyticsManagerTest, RecordsTheExactFileText) {
    AnalyticsManager& manager = make_manager();
    manager.Add_Action("OPEN_HOTSPOT", "ID", "42", "", "");
    // Before any online sign-in the file name starts with "&".
    EXPECT_TRUE(fs::exists(analytics_dir() / "&story-7.json"));
    manager.Generate_Session_ID();
    const std::string session = manager.session_id;
    manager.Add_Action("QUESTION_ANSWER", "ID", "9", "ANSWER", "True");
    manager.Add_Action("LOAD_SCENE", "GUID", "3", "OTHER", "ignored");
    EXPECT_EQ(slurp(analytics_dir() / (session + "&story-7.json")),
              R"({"data":[{"occurred":"2024-01-02 03:04:05","type":"VIRTUAL","action":"QUESTION_ANSWER",)"
              R"("additional_data":{"ID":"9","ANSWER":"True"}},{"occurred":"2024-01-02 03:04:05",)"
              R"("type":"VIRTUAL","action":"LOAD_SCENE","additional_data":{"GUID":"3"}}]})");
    EXPECT_EQ(manager.data.data.size(), 2u);
    // A story id that would leave the folder records nothing anywhere.
    ScenesManager::ins->last_opened_guid = "../../outside";
    base::LogCapture log;
    manager.Add_Action("OPEN_HOTSPOT", "ID", "1", "", "");
    EXPECT_TRUE(log.contains("not recorded"));
    EXPECT_FALSE(fs::exists(fs::path(temp_.path()) / "outside.json"));
    EXPECT_FALSE(fs::exists(fs::path(temp_.path()).parent_path() / "outside.json"));
}

TEST_F(AnalyticsManagerTest, ASuccessfulUploadPostsTheFormAndDeletesTheFile) {
    route_status(200);
    AnalyticsManager& manager = make_manager();
    manager.Generate_Session_ID();
    manager.Add_Action("OPEN_HOTSPOT", "ID", "42", "", "");
    const fs::path file = analytics_dir() / (manager.session_id + "&story-7.json");
    const std::string text = slurp(file);
    base::LogCapture log;
    manager.Upload_Analytics("story-7", false);
    ASSERT_TRUE(settle(manager));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(log.contains("Analytics upload complete!"));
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
    EXPECT_GE(certificate_checks_, 1);
}

TEST_F(AnalyticsManagerTest, AnEventRecordedDuringTheUploadIsNotDeletedWithIt) {
    route_status(200, 300);
    AnalyticsManager& manager = make_manager();
    manager.Generate_Session_ID();
    manager.Add_Action("OPEN_HOTSPOT", "ID", "1", "", "");
    manager.Upload_Analytics("story-7", false);
    world_.run_frames(2, 0.02f);
    manager.Add_Action("CLOSE_HOTSPOT", "ID", "1", "", "");
    ASSERT_TRUE(settle(manager));
    ASSERT_EQ(uploads().size(), 1u);
    const fs::path file = analytics_dir() / (manager.session_id + "&story-7.json");
    ASSERT_TRUE(fs::exists(file));
    base::Result<Data> kept = analytics::parse_data(slurp(file));
    ASSERT_TRUE(kept.ok());
    ASSERT_EQ(kept->data.size(), 2u);
    EXPECT_EQ(kept->data[1].action, "CLOSE_HOTSPOT");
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
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(log.contains("ANALYTICS ERROR"));
    EXPECT_TRUE(world_.quit_requested());
}

TEST_F(AnalyticsManagerTest, QuittingWaitsForTheUploadThenQuits) {
    route_status(200, 400);
    AnalyticsManager& manager = make_manager();
    manager.Generate_Session_ID();
    manager.Add_Action("OPEN_HOTSPOT", "ID", "42", "", "");
    manager.Upload_Analytics("story-7", true);
    world_.run_frames(3, 0.02f);
    EXPECT_FALSE(world_.quit_requested()) << "still uploading";
    ASSERT_TRUE(settle(manager));
    EXPECT_TRUE(world_.quit_requested());
    EXPECT_FALSE(fs::exists(analytics_dir() / (manager.session_id + "&story-7.json")));
    EXPECT_EQ(headset_confirmations_, 1) << "a quit after an upload also asks the headset platform";
}

TEST_F(AnalyticsManagerTest, AHangingServerHoldsTheQuitOnlyUntilTheTimeOut) {
    route_status(200, 8000);
    upload_timeout_ = 500ms;
    AnalyticsManager& manager = make_manager();
    manager.Generate_Session_ID();
    manager.Add_Action("OPEN_HOTSPOT", "ID", "42", "", "");
    base::LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    manager.Upload_Analytics("story-7", true);
    ASSERT_TRUE(run_until([&] { return world_.quit_requested(); }, 5s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
    EXPECT_TRUE(log.contains("ANALYTICS ERROR"));
    EXPECT_TRUE(fs::exists(analytics_dir() / (manager.session_id + "&story-7.json")));
}

TEST_F(AnalyticsManagerTest, OfflineAQuitIsImmediateAndUploadsNothing) {
    route_status(200);
    AnalyticsManager& manager = make_manager();
    manager.Generate_Session_ID();
    manager.Add_Action("OPEN_HOTSPOT", "ID", "42", "", "");
    online_ = false;
    manager.Upload_Analytics("story-7", false);
    EXPECT_FALSE(world_.quit_requested());
    manager.Upload_Analytics("story-7", true);
    EXPECT_TRUE(world_.quit_requested());
    EXPECT_EQ(manager.uploads_in_flight(), 0);
    world_.run_frames(5, 0.02f);
    EXPECT_TRUE(uploads().empty());
    EXPECT_TRUE(fs::exists(analytics_dir() / (manager.session_id + "&story-7.json")));
}

TEST_F(AnalyticsManagerTest, WithoutAFileAQuitIsImmediate) {
    route_status(200);
    AnalyticsManager& manager = make_manager();
    manager.Generate_Session_ID();
    manager.Upload_Analytics("story-7", false);
    EXPECT_FALSE(world_.quit_requested());
    manager.Upload_Analytics("story-7", true);
    EXPECT_TRUE(world_.quit_requested());
    EXPECT_EQ(headset_confirmations_, 0);
    world_.run_frames(5, 0.02f);
    EXPECT_TRUE(uploads().empty());
}

TEST_F(AnalyticsManagerTest, AMissingFileOnAHeadsetAsksThePlatformToQuit) {
    AnalyticsManager& manager = make_manager();
    world_.create_object("Device").add_component<Oculus_Check>();
    manager.Upload_Analytics("no-such-story", true);
    EXPECT_EQ(headset_confirmations_, 1);
    EXPECT_FALSE(world_.quit_requested());
    manager.Upload_Analytics("no-such-story", false);
    EXPECT_EQ(headset_confirmations_, 1);
}

TEST_F(AnalyticsManagerTest, EveryLeftoverIsUploadedOnceAndTheSessionIdStays) {
    route_status(200);
    leave_file("S1&a", R"({"data":[]})");
    leave_file("S2&b", R"({"data":[]})");
    leave_file("S3&c", R"({"data":[]})");
    AnalyticsManager& manager = make_manager();
    EXPECT_EQ(manager.analytic_files, (std::vector<std::string>{"S1&a", "S2&b", "S3&c"}));
    EXPECT_EQ(manager.last_session_filename, "S3&c");
    // The sign-in: a new session first, then the leftover upload.
    manager.Generate_Session_ID();
    const std::string session = manager.session_id;
    manager.story_guid = "previewed";
    manager.Upload_Analytics(manager.last_session_filename, false);
    ASSERT_TRUE(settle(manager));

    const auto posts = uploads();
    std::vector<std::string> sent;
    for (const auto& post : posts) sent.push_back(*post.form_value("session") + "&" + *post.form_value("storyGuid"));
    EXPECT_EQ(sent, (std::vector<std::string>{"S3&c", "S1&a", "S2&b"}));
    EXPECT_TRUE(manager.analytic_files.empty());
    EXPECT_TRUE(fs::is_empty(analytics_dir()));
    EXPECT_EQ(manager.session_id, session);
    EXPECT_EQ(manager.story_guid, "previewed");
    // Events after the leftovers still go to this run's session.
    manager.Add_Action("PLAY_STORY", "ID", "story-7", "", "");
    EXPECT_TRUE(fs::exists(analytics_dir() / (session + "&story-7.json")));
}

TEST_F(AnalyticsManagerTest, ALeftoverWithAnEmptyStoryIdIsUploadedAndDeletedAsItself) {
    route_status(200);
    leave_file("S&", R"({"data":[{"action":"from-empty"}]})");
    leave_file("S&x", R"({"data":[{"action":"from-x"}]})");
    AnalyticsManager& manager = make_manager();
    ASSERT_EQ(manager.analytic_files, (std::vector<std::string>{"S&", "S&x"}));
    manager.Upload_Analytics("S&", false);
    // Only "S&" is done; "S&x" is still there until its own upload.
    ASSERT_TRUE(run_until([&] { return uploads().size() >= 1; }));
    ASSERT_TRUE(settle(manager));
    const auto posts = uploads();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].form_value("storyGuid"), "");
    EXPECT_EQ(posts[0].form_value("analytics"), R"({"data":[{"action":"from-empty"}]})");
    EXPECT_EQ(posts[1].form_value("storyGuid"), "x");
    EXPECT_EQ(posts[1].form_value("analytics"), R"({"data":[{"action":"from-x"}]})");
    EXPECT_TRUE(fs::is_empty(analytics_dir()));
}

TEST_F(AnalyticsManagerTest, AFailureEndsTheChainAndKeepsTheRest) {
    ASSERT_TRUE(server_->route({{"method", "POST"}, {"path", kRoute}, {"status", 200}, {"body", "ok"}}).ok());
    ASSERT_TRUE(server_->route({{"method", "POST"},
                                {"path", kRoute},
                                {"status", 503},
                                {"body", "busy"},
                                {"when", {{"form", {{"session", "S1"}}}}}})
                    .ok());
    leave_file("S1&a", R"({"data":[]})");
    leave_file("S2&b", R"({"data":[]})");
    AnalyticsManager& manager = make_manager();
    manager.Upload_Analytics(manager.last_session_filename, false);
    ASSERT_TRUE(settle(manager));
    EXPECT_FALSE(fs::exists(analytics_dir() / "S2&b.json"));
    EXPECT_TRUE(fs::exists(analytics_dir() / "S1&a.json"));
    EXPECT_EQ(manager.analytic_files, std::vector<std::string>{"S1&a"});
}

TEST_F(AnalyticsManagerTest, ALeftoverThatVanishedIsSkipped) {
    route_status(200);
    leave_file("S1&a", R"({"data":[]})");
    leave_file("S2&b", R"({"data":[]})");
    AnalyticsManager& manager = make_manager();
    fs::remove(analytics_dir() / "S2&b.json");
    manager.Upload_Analytics(manager.last_session_filename, false);
    ASSERT_TRUE(settle(manager));
    ASSERT_EQ(uploads().size(), 1u);
    EXPECT_TRUE(fs::is_empty(analytics_dir()));
    EXPECT_TRUE(manager.analytic_files.empty());
}

TEST_F(AnalyticsManagerTest, AQuitDuringTheLeftoverChainQuitsWhenTheChainEnds) {
    route_status(200, 300);
    leave_file("S1&a", R"({"data":[]})");
    leave_file("S2&b", R"({"data":[]})");
    AnalyticsManager& manager = make_manager();
    manager.Generate_Session_ID();
    manager.Upload_Analytics(manager.last_session_filename, false);
    manager.Add_Action("OPEN_HOTSPOT", "ID", "42", "", "");
    manager.Upload_Analytics("story-7", true);
    ASSERT_TRUE(settle(manager));
    EXPECT_TRUE(world_.quit_requested());
    std::vector<std::string> sessions;
    for (const auto& post : uploads()) sessions.push_back(*post.form_value("session"));
    std::vector<std::string> expected{"S1", "S2", manager.session_id};
    std::sort(sessions.begin(), sessions.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sessions, expected) << "each file once";
    EXPECT_TRUE(fs::is_empty(analytics_dir()));
}

TEST_F(AnalyticsManagerTest, AQuitWaitsForTheCurrentFileEvenWhenTheChainEndsFirst) {
    route_status(200, 1500);  // the current story's file: slow
    for (const char* session : {"S1", "S2"})
        ASSERT_TRUE(server_->route({{"method", "POST"},
                                    {"path", kRoute},
                                    {"status", 200},
                                    {"body", "ok"},
                                    {"delay_ms", 50},
                                    {"when", {{"form", {{"session", session}}}}}})
                        .ok());
    leave_file("S1&a", R"({"data":[]})");
    leave_file("S2&b", R"({"data":[]})");
    AnalyticsManager& manager = make_manager();
    manager.Generate_Session_ID();
    manager.Upload_Analytics(manager.last_session_filename, false);
    manager.Add_Action("OPEN_HOTSPOT", "ID", "42", "", "");
    manager.Upload_Analytics("story-7", true);
    ASSERT_TRUE(run_until([&] { return world_.quit_requested(); }));
    EXPECT_EQ(manager.uploads_in_flight(), 0) << "quit while the current story's file was still uploading";
    EXPECT_FALSE(fs::exists(analytics_dir() / (manager.session_id + "&story-7.json")));
    EXPECT_EQ(uploads().size(), 3u);
}

TEST_F(AnalyticsManagerTest, AQuitWaitsForTheCurrentFileWhenTheChainEndsOnAVanishedLeftover) {
    route_status(200, 1500);  // the current story's file: slow
    ASSERT_TRUE(server_->route({{"method", "POST"},
                                {"path", kRoute},
                                {"status", 200},
                                {"body", "ok"},
                                {"delay_ms", 50},
                                {"when", {{"form", {{"session", "S1"}}}}}})
                    .ok());
    leave_file("S1&a", R"({"data":[]})");
    leave_file("S2&b", R"({"data":[]})");
    AnalyticsManager& manager = make_manager();
    fs::remove(analytics_dir() / "S2&b.json");
    manager.Generate_Session_ID();
    manager.Upload_Analytics("S1&a", false);
    manager.Add_Action("OPEN_HOTSPOT", "ID", "42", "", "");
    manager.Upload_Analytics("story-7", true);
    ASSERT_TRUE(run_until([&] { return world_.quit_requested(); }));
    EXPECT_EQ(manager.uploads_in_flight(), 0) << "quit while the current story's file was still uploading";
    EXPECT_TRUE(fs::is_empty(analytics_dir()));
}

TEST_F(AnalyticsManagerTest, TheFirstInstanceWinsAndSurvivesSceneLoads) {
    world_.register_scene(0, [this](engine::World&) { make_manager(); });
    world_.register_scene(1, [this](engine::World&) { make_manager(); });
    ASSERT_TRUE(world_.load_scene_now(0).ok());
    AnalyticsManager* first = AnalyticsManager::ins.get();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(world_.load_scene_now(1).ok());
    world_.run_frame(0.02f);
    EXPECT_EQ(AnalyticsManager::ins.get(), first);
    EXPECT_EQ(world_.find_components<AnalyticsManager>().size(), 1u);
}

}  // namespace
