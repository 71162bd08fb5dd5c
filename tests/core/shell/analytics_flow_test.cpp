// The analytics recorder's logic on the fake HTTP client: the recorded file,
// the quit paths, the leftover chain and the session id. Every reply is
// scripted and delivered at a frame the test chooses, so each order of events
// is spelled out instead of left to server delays. The adapter itself is
// proved against the real content server in analytics_manager_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/log.h"
#include "core/input/Oculus_Check.h"
#include "core/shell/AnalyticsManager.h"
#include "core/shell/analytics_prefab.h"
#include "core/story/ScenesManager.h"
#include "engine/world.h"
#include "platform/http/fake_http_client.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The route starts with a slash and kDomain ends with one, so uploads() joins them through kRoute
// + 1, which skips the route's own slash. Dropping the + 1 would leave a doubled slash, match no
// request and make uploads() return an empty list.
constexpr const char* kRoute = "/api/analyticsApp/analyticsSessionsEventsApp";
constexpr const char* kDomain = "https://content.test/";
constexpr const char* kWhen = "2024-01-02 03:04:05";
constexpr float kDt = 0.02f;

// Binary mode keeps the bytes as they are on disk, which the exact text comparison needs. A file
// that can't be opened reads as an empty string, so a test that cares about existence has to check
// it separately.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Returns the first field with that name. An absent field gives nullopt and a field sent empty
// gives "", a difference the empty story id test relies on. Callers that dereference the result
// need the field to be there.
std::optional<std::string> form_value(const platform::HttpRequest& request, const std::string& name) {
    for (const auto& field : request.form)
        if (field.name == name) return field.value;
    return std::nullopt;
}

class AnalyticsFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The pump makes each world frame deliver the replies queued on the fake client. It holds
        // its own shared_ptr copy, so it doesn't depend on the fixture's member.
        world_.add_frame_pump([client = client_] { client->pump(); });
        // The folder must exist before leave_file runs, because an ofstream creates a file but no
        // directories.
        fs::create_directories(analytics_dir());
    }

    fs::path analytics_dir() const { return fs::path(temp_.path()) / "Analytics"; }
    // Takes the name without its extension, in the form session&story. Call it before make_manager
    // when the manager is to list the file as a leftover, as the list is expected to be filled
    // right after the build. The temporary stream closes at the end of the statement, so the text
    // is on disk when this returns.
    void leave_file(const std::string& name, const std::string& text) {
        std::ofstream(analytics_dir() / (name + ".json"), std::ios::binary) << text;
    }

    // Builds the manager through the real prefab function with every outside dependency replaced.
    // The lambdas read the fixture through this, so a test can change online_ after the build and
    // the manager sees it at its next check. The fixed time is what lets a test compare whole file
    // texts.
    AnalyticsManager& make_manager() {
        analytics::AnalyticsServices services;
        services.data_folder = platform::DataFolder::open(temp_.path()).value();
        services.http = client_;
        services.connected = [this] { return online_; };
        services.now = [] { return std::string(kWhen); };
        services.headset_quit_confirmation = [this] { ++headset_confirmations_; };
        services.session_seed = 42;
        // Only one session object is wanted, and a test may call this more than once, as the two
        // scene factories of the instance test do. Its story id becomes the second half of the
        // recorded file's name.
        if (!ScenesManager::ins) {
            ScenesManager& session = world_.create_object("ScenesManager").add_component<ScenesManager>();
            session.last_opened_guid = "story-7";
        }
        AnalyticsManager& manager = shell::build_analytics_manager(world_, std::move(services));
        manager.current_domain = kDomain;
        manager.user_guid = "user-1";
        return manager;
    }

    // Every upload sent so far, in the order sent.
    std::vector<platform::HttpRequest> uploads() const {
        std::vector<platform::HttpRequest> posts;
        // Matches the whole address, so a request sent to a wrong route is left out and shows up
        // as a failing count.
        for (const auto& sent : client_->sent())
            if (sent.request.url == std::string(kDomain) + (kRoute + 1)) posts.push_back(sent.request);
        return posts;
    }
    // The upload of `session` still waiting for its reply, by index into sent().
    std::optional<std::size_t> pending_upload(const std::string& session) const {
        const auto& sent = client_->sent();
        // Finished calls are skipped, which matters when two files share a session. For "S&" and
        // "S&x" both uploads carry the session "S": index 0 is found first, and index 1 once the
        // first has been answered.
        for (std::size_t i = 0; i < sent.size(); ++i)
            if (!sent[i].call->done() && form_value(sent[i].request, "session") == session) return i;
        return std::nullopt;
    }
    // Answers the upload of `session` and runs the frame that delivers it.
    void answer(const std::string& session, long status = 200) {
        std::optional<std::size_t> index = pending_upload(session);
        // A fatal assertion here leaves only this helper, not the calling test, which runs on with
        // the failure recorded.
        ASSERT_TRUE(index) << "no upload of " << session << " is waiting";
        client_->reply(*index, platform::FakeReply{status, "ok", {}});
        // The reply takes effect inside this frame, and so does what follows from it. When a
        // leftover is answered, the chain's next upload has already been sent on return, so a test
        // can answer the next session straight away.
        world_.run_frame(kDt);
    }
    // Answers each waiting upload, oldest first, one per frame, until none is left.
    void answer_all(long status = 200) {
        // The bound of 100 rounds keeps a chain that never ends from hanging the test. The loop
        // runs only while something is active, so the first upload must have been sent before the
        // call.
        for (int round = 0; round < 100 && client_->active_count() > 0; ++round) {
            for (const auto& sent : client_->sent()) {
                if (sent.call->done()) continue;
                answer(*form_value(sent.request, "session"), status);
                // answer() runs a frame that may send another upload and so change the list being
                // iterated. The inner loop therefore stops after one answer and the next round
                // starts over from a fresh look at the list.
                break;
            }
        }
        ASSERT_EQ(client_->active_count(), 0u);
    }

    // Members are destroyed in reverse order, so the world and its components go before the client
    // and the folder they work on.
    test_support::TempFolder temp_;
    std::shared_ptr<platform::FakeHttpClient> client_ = std::make_shared<platform::FakeHttpClient>();
    engine::World world_;
    bool online_ = true;
    int headset_confirmations_ = 0;
};

TEST_F(AnalyticsFlowTest, RecordsTheExactFileText) {
    // The file name is the session id, "&" and the story id. Signing in changes the first part, so
    // the three events end up in two files.
    AnalyticsManager& manager = make_manager();
    manager.Add_Action("OPEN_HOTSPOT", "ID", "42", "", "");
    // Before any online sign-in the file name starts with "&".
    EXPECT_TRUE(fs::exists(analytics_dir() / "&story-7.json"));
    manager.Generate_Session_ID();
    const std::string session = manager.session_id;
    manager.Add_Action("QUESTION_ANSWER", "ID", "9", "ANSWER", "True");
    // The expected text shows the second pair dropped for LOAD_SCENE, while QUESTION_ANSWER keeps
    // both of its pairs.
    manager.Add_Action("LOAD_SCENE", "GUID", "3", "OTHER", "ignored");
    EXPECT_EQ(slurp(analytics_dir() / (session + "&story-7.json")),
              R"({"data":[{"occurred":"2024-01-02 03:04:05","type":"VIRTUAL","action":"QUESTION_ANSWER",)"
              R"("additional_data":{"ID":"9","ANSWER":"True"}},{"occurred":"2024-01-02 03:04:05",)"
              R"("type":"VIRTUAL","action":"LOAD_SCENE","additional_data":{"GUID":"3"}}]})");
    // Three events were recorded by now, but the list in memory holds the two that belong to the
    // current session's file.
    EXPECT_EQ(manager.data.data.size(), 2u);
    // A story id that would leave the folder records nothing anywhere.
    ScenesManager::ins->last_opened_guid = "../../outside";
    base::LogCapture log;
    manager.Add_Action("OPEN_HOTSPOT", "ID", "1", "", "");
    EXPECT_TRUE(log.contains("not recorded"));
    // Two steps up from Analytics is the folder above the temporary one, so both that folder and
    // the temporary one are checked for a stray file.
    EXPECT_FALSE(fs::exists(fs::path(temp_.path()) / "outside.json"));
    EXPECT_FALSE(fs::exists(fs::path(temp_.path()).parent_path() / "outside.json"));
}

TEST_F(AnalyticsFlowTest, AnEventRecordedDuringTheUploadIsNotDeletedWithIt) {
    AnalyticsManager& manager = make_manager();
    manager.Generate_Session_ID();
    manager.Add_Action("OPEN_HOTSPOT", "ID", "1", "", "");
    manager.Upload_Analytics("story-7", false);
    // The reply is still held back during these frames, which places the next event between the
    // sending and the answer.
    world_.run_frames(2, kDt);
    manager.Add_Action("CLOSE_HOTSPOT", "ID", "1", "", "");
    answer(manager.session_id);
    EXPECT_EQ(manager.uploads_in_flight(), 0);
    ASSERT_EQ(uploads().size(), 1u);
    const fs::path file = analytics_dir() / (manager.session_id + "&story-7.json");
    ASSERT_TRUE(fs::exists(file));
    base::Result<Data> kept = analytics::parse_data(slurp(file));
    ASSERT_TRUE(kept.ok());
    // The file is kept whole: the event already sent stays in it beside the new one. The single
    // upload counted above shows that the reply doesn't trigger a second sending by itself.
    ASSERT_EQ(kept->data.size(), 2u);
    EXPECT_EQ(kept->data[1].action, "CLOSE_HOTSPOT");
}

TEST_F(AnalyticsFlowTest, QuittingWaitsForTheUploadThenQuits) {
    AnalyticsManager& manager = make_manager();
    manager.Generate_Session_ID();
    manager.Add_Action("OPEN_HOTSPOT", "ID", "42", "", "");
    // The second argument asks for a quit once the upload is over. With false, as in the test
    // above, the same call only uploads.
    manager.Upload_Analytics("story-7", true);
    world_.run_frames(3, kDt);
    EXPECT_FALSE(world_.quit_requested()) << "still uploading";
    answer(manager.session_id);
    EXPECT_TRUE(world_.quit_requested());
    EXPECT_FALSE(fs::exists(analytics_dir() / (manager.session_id + "&story-7.json")));
    EXPECT_EQ(headset_confirmations_, 1) << "a quit after an upload also asks the headset platform";
}

TEST_F(AnalyticsFlowTest, AnUploadThatTimesOutLetsTheQuitGoOnAndKeepsTheFile) {
    AnalyticsManager& manager = make_manager();
    manager.Generate_Session_ID();
    manager.Add_Action("OPEN_HOTSPOT", "ID", "42", "", "");
    base::LogCapture log;
    manager.Upload_Analytics("story-7", true);
    world_.run_frames(3, kDt);
    EXPECT_FALSE(world_.quit_requested());
    // fail() only queues the error; the next frame delivers it. The quit then goes on as after a
    // success, but the file remains because nothing confirmed its arrival.
    client_->fail(*pending_upload(manager.session_id), base::make_error(base::ErrorKind::Timeout, "timed out"));
    world_.run_frame(kDt);
    EXPECT_TRUE(world_.quit_requested());
    EXPECT_TRUE(log.contains("ANALYTICS ERROR"));
    EXPECT_TRUE(fs::exists(analytics_dir() / (manager.session_id + "&story-7.json")));
}

TEST_F(AnalyticsFlowTest, OfflineAQuitIsImmediateAndUploadsNothing) {
    AnalyticsManager& manager = make_manager();
    manager.Generate_Session_ID();
    manager.Add_Action("OPEN_HOTSPOT", "ID", "42", "", "");
    // Going offline after the event was recorded leaves a file that could be sent, so the missing
    // connection is the only reason for the quit not to wait.
    online_ = false;
    manager.Upload_Analytics("story-7", false);
    EXPECT_FALSE(world_.quit_requested());
    manager.Upload_Analytics("story-7", true);
    EXPECT_TRUE(world_.quit_requested());
    EXPECT_EQ(manager.uploads_in_flight(), 0);
    // The quit request came inside the call itself. These frames show that no upload was merely
    // put off.
    world_.run_frames(5, kDt);
    EXPECT_TRUE(client_->sent().empty());
    EXPECT_TRUE(fs::exists(analytics_dir() / (manager.session_id + "&story-7.json")));
}

TEST_F(AnalyticsFlowTest, WithoutAFileAQuitIsImmediate) {
    AnalyticsManager& manager = make_manager();
    // No event follows the new session id, so there is no file for it. Without a headset component
    // in the world the quit goes to the world and the platform is not asked.
    manager.Generate_Session_ID();
    manager.Upload_Analytics("story-7", false);
    EXPECT_FALSE(world_.quit_requested());
    manager.Upload_Analytics("story-7", true);
    EXPECT_TRUE(world_.quit_requested());
    EXPECT_EQ(headset_confirmations_, 0);
    world_.run_frames(5, kDt);
    EXPECT_TRUE(client_->sent().empty());
}

TEST_F(AnalyticsFlowTest, AMissingFileOnAHeadsetAsksThePlatformToQuit) {
    AnalyticsManager& manager = make_manager();
    // With this component in the world, the same missing file takes the other route: the platform
    // gets the quit question and the world gets no quit request.
    world_.create_object("Device").add_component<Oculus_Check>();
    manager.Upload_Analytics("no-such-story", true);
    EXPECT_EQ(headset_confirmations_, 1);
    EXPECT_FALSE(world_.quit_requested());
    manager.Upload_Analytics("no-such-story", false);
    EXPECT_EQ(headset_confirmations_, 1);
}

TEST_F(AnalyticsFlowTest, EveryLeftoverIsUploadedOnceAndTheSessionIdStays) {
    leave_file("S1&a", R"({"data":[]})");
    leave_file("S2&b", R"({"data":[]})");
    leave_file("S3&c", R"({"data":[]})");
    AnalyticsManager& manager = make_manager();
    // Names are listed without their extension. The last one is the entry the sign-in starts from,
    // and the chain then takes the others from the front: S3, S1, S2.
    EXPECT_EQ(manager.analytic_files, (std::vector<std::string>{"S1&a", "S2&b", "S3&c"}));
    EXPECT_EQ(manager.last_session_filename, "S3&c");
    // The sign-in: a new session first, then the leftover upload.
    manager.Generate_Session_ID();
    const std::string session = manager.session_id;
    // A value that differs from all leftover stories shows whether the chain overwrites the
    // manager's own fields while it sends files of other sessions.
    manager.story_guid = "previewed";
    manager.Upload_Analytics(manager.last_session_filename, false);
    answer_all();

    std::vector<std::string> sent;
    for (const auto& post : uploads()) sent.push_back(*form_value(post, "session") + "&" + *form_value(post, "storyGuid"));
    EXPECT_EQ(sent, (std::vector<std::string>{"S3&c", "S1&a", "S2&b"}));
    EXPECT_TRUE(manager.analytic_files.empty());
    EXPECT_TRUE(fs::is_empty(analytics_dir()));
    EXPECT_EQ(manager.session_id, session);
    EXPECT_EQ(manager.story_guid, "previewed");
    // Events after the leftovers still go to this run's session.
    manager.Add_Action("PLAY_STORY", "ID", "story-7", "", "");
    EXPECT_TRUE(fs::exists(analytics_dir() / (session + "&story-7.json")));
}

TEST_F(AnalyticsFlowTest, ALeftoverWithAnEmptyStoryIdIsUploadedAndDeletedAsItself) {
    // "S&" is a prefix of "S&x" and shares its session, so only the exact name tells the two
    // apart. The different bodies reveal a mix-up that the form's ids alone could miss.
    leave_file("S&", R"({"data":[{"action":"from-empty"}]})");
    leave_file("S&x", R"({"data":[{"action":"from-x"}]})");
    AnalyticsManager& manager = make_manager();
    ASSERT_EQ(manager.analytic_files, (std::vector<std::string>{"S&", "S&x"}));
    manager.Upload_Analytics("S&", false);
    world_.run_frame(kDt);
    // Only "S&" is sent; "S&x" waits for its own upload.
    ASSERT_EQ(uploads().size(), 1u);
    answer_all();
    const auto posts = uploads();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(form_value(posts[0], "storyGuid"), "");
    EXPECT_EQ(form_value(posts[0], "analytics"), R"({"data":[{"action":"from-empty"}]})");
    EXPECT_EQ(form_value(posts[1], "storyGuid"), "x");
    EXPECT_EQ(form_value(posts[1], "analytics"), R"({"data":[{"action":"from-x"}]})");
    EXPECT_TRUE(fs::is_empty(analytics_dir()));
}

TEST_F(AnalyticsFlowTest, AFailureEndsTheChainAndKeepsTheRest) {
    leave_file("S1&a", R"({"data":[]})");
    leave_file("S2&b", R"({"data":[]})");
    AnalyticsManager& manager = make_manager();
    manager.Upload_Analytics(manager.last_session_filename, false);
    answer("S2");
    // S2 goes first as the last name in the list and succeeds. The 503 on S1 then counts as a
    // failure, so S1 stays both on disk and in the list.
    answer("S1", 503);
    EXPECT_EQ(manager.uploads_in_flight(), 0);
    EXPECT_EQ(uploads().size(), 2u);
    EXPECT_FALSE(fs::exists(analytics_dir() / "S2&b.json"));
    EXPECT_TRUE(fs::exists(analytics_dir() / "S1&a.json"));
    EXPECT_EQ(manager.analytic_files, std::vector<std::string>{"S1&a"});
}

TEST_F(AnalyticsFlowTest, ALeftoverThatVanishedIsSkipped) {
    leave_file("S1&a", R"({"data":[]})");
    leave_file("S2&b", R"({"data":[]})");
    AnalyticsManager& manager = make_manager();
    // Removed only after the build, so the manager still lists the file and meets the gap when it
    // tries to upload it.
    fs::remove(analytics_dir() / "S2&b.json");
    manager.Upload_Analytics(manager.last_session_filename, false);
    answer_all();
    ASSERT_EQ(uploads().size(), 1u);
    EXPECT_TRUE(fs::is_empty(analytics_dir()));
    EXPECT_TRUE(manager.analytic_files.empty());
}

TEST_F(AnalyticsFlowTest, AQuitDuringTheLeftoverChainQuitsWhenTheChainEnds) {
    leave_file("S1&a", R"({"data":[]})");
    leave_file("S2&b", R"({"data":[]})");
    AnalyticsManager& manager = make_manager();
    manager.Generate_Session_ID();
    manager.Upload_Analytics(manager.last_session_filename, false);
    manager.Add_Action("OPEN_HOTSPOT", "ID", "42", "", "");
    manager.Upload_Analytics("story-7", true);
    // The current file and the chain's first leftover go out together; the
    // quit waits for both and for the chain's next link.
    answer(manager.session_id);
    EXPECT_FALSE(world_.quit_requested()) << "the leftover chain is still running";
    answer("S2");
    EXPECT_FALSE(world_.quit_requested()) << "the leftover chain is still running";
    answer("S1");
    EXPECT_TRUE(world_.quit_requested());
    std::vector<std::string> sessions;
    for (const auto& post : uploads()) sessions.push_back(*form_value(post, "session"));
    std::vector<std::string> expected{"S1", "S2", manager.session_id};
    // The place of the generated id among the other two is not spelled out here, so both lists are
    // sorted. Comparing whole lists also catches a file sent twice.
    std::sort(sessions.begin(), sessions.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sessions, expected) << "each file once";
    EXPECT_TRUE(fs::is_empty(analytics_dir()));
}

TEST_F(AnalyticsFlowTest, AQuitWaitsForTheCurrentFileEvenWhenTheChainEndsFirst) {
    leave_file("S1&a", R"({"data":[]})");
    leave_file("S2&b", R"({"data":[]})");
    AnalyticsManager& manager = make_manager();
    manager.Generate_Session_ID();
    manager.Upload_Analytics(manager.last_session_filename, false);
    manager.Add_Action("OPEN_HOTSPOT", "ID", "42", "", "");
    manager.Upload_Analytics("story-7", true);
    // The reverse order of the test above: S2, then S1, and only then the current file. One upload
    // is still in flight when the chain has nothing left, and that one has to hold the quit.
    answer("S2");
    answer("S1");
    EXPECT_FALSE(world_.quit_requested()) << "quit while the current story's file was still uploading";
    EXPECT_EQ(manager.uploads_in_flight(), 1);
    answer(manager.session_id);
    EXPECT_TRUE(world_.quit_requested());
    EXPECT_EQ(manager.uploads_in_flight(), 0);
    EXPECT_FALSE(fs::exists(analytics_dir() / (manager.session_id + "&story-7.json")));
    EXPECT_EQ(uploads().size(), 3u);
}

TEST_F(AnalyticsFlowTest, AQuitWaitsForTheCurrentFileWhenTheChainEndsOnAVanishedLeftover) {
    leave_file("S1&a", R"({"data":[]})");
    leave_file("S2&b", R"({"data":[]})");
    AnalyticsManager& manager = make_manager();
    fs::remove(analytics_dir() / "S2&b.json");
    manager.Generate_Session_ID();
    // Starting from S1 leaves the vanished S2 as the chain's last link. A missing file with
    // nothing in flight means an immediate quit, so the waiting upload of the current story must
    // be taken into account at that point.
    manager.Upload_Analytics("S1&a", false);
    manager.Add_Action("OPEN_HOTSPOT", "ID", "42", "", "");
    manager.Upload_Analytics("story-7", true);
    answer("S1");
    EXPECT_FALSE(world_.quit_requested()) << "quit while the current story's file was still uploading";
    answer(manager.session_id);
    EXPECT_TRUE(world_.quit_requested());
    EXPECT_EQ(manager.uploads_in_flight(), 0);
    EXPECT_TRUE(fs::is_empty(analytics_dir()));
}

TEST_F(AnalyticsFlowTest, TheFirstInstanceWinsAndSurvivesSceneLoads) {
    world_.register_scene(0, [this](engine::World&) { make_manager(); });
    // Both scenes build a manager, so the second load makes a rival while the first one is still
    // there. The count is taken a frame later and must be back to one.
    world_.register_scene(1, [this](engine::World&) { make_manager(); });
    ASSERT_TRUE(world_.load_scene_now(0).ok());
    engine::Weak<AnalyticsManager> first = AnalyticsManager::ins;  // a handle: a successor could reuse the address
    ASSERT_TRUE(first.alive());
    ASSERT_TRUE(world_.load_scene_now(1).ok());
    world_.run_frame(kDt);
    EXPECT_EQ(AnalyticsManager::ins.get(), first.get());
    EXPECT_EQ(world_.find_components<AnalyticsManager>().size(), 1u);
}

}  // namespace
