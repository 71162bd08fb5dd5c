// Story updates against the local content server with the demo content, over
// the real HTTP client: signed in as the demo user, a downloaded story whose
// document then changes on the server is offered and fetched again; one
// whose new document breaks off half-way stays whole.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "lobby/SessionSinglton.h"
#include "lobby/SignInPanel.h"
#include "lobby/UpdateStory.h"
#include "platform/http/http_client.h"
#include "support/content_server/content_server.h"
#include "support/temp_folder.h"
#include "update_fixture.h"

namespace update_test {
namespace {

using namespace std::chrono_literals;
// This id is the previewed guid, the folder name under Users and the last part of the document's
// path on the server, so all three change together. The story's document must also carry the title
// that change_server_title looks for.
constexpr const char* kStory = "demo-harbour";

// Signs in once per test, then plays a download by hand: download_story writes the files,
// change_server_title alters the server's answer, check asks for an offer, and the test calls
// Update_Story itself. RecordingSession notes what the updater asks for, so the tests read the
// outcome there and on disk.
class UpdateServerTest : public ::testing::Test {
protected:
    // The server comes first because the sign-in panel needs its lookup address, and the client
    // and session must exist before the scene is loaded. A fatal assertion here keeps the test
    // body from running.
    void SetUp() override {
        test_support::ContentServer::Options options;
        options.demo = true;
        options.https = false;
        auto started = test_support::ContentServer::start(options);
        ASSERT_TRUE(started.ok()) << started.error().describe();
        server = std::move(*started);
        http = platform::make_curl_http_client();
        session = std::make_shared<RecordingSession>();
        session->previewed = kStory;
        // This only registers the builder. It runs inside load_scene_now(0) below, which is what
        // fills `panel` and `update`, so neither may be used before that call.
        world.register_scene(0, [this](engine::World& w) {
            w.create_object("SessionSinglton").add_component<SessionSinglton>();
            signin::SignInServices s;
            s.http = http;
            s.data_folder = data.path();
            s.connected = [] { return true; };
            s.force_check = [] { return true; };
            signin::SignInPanelOptions options;
            options.client_url = server->lookup_url();
            panel = signin::build_sign_in_panel(w, nullptr, s, options);
            story_update::UpdateServices u;
            u.http = http;
            u.data_folder = data.path();
            u.connected = [] { return true; };
            u.session = session;
            // A document counts as readable only with both its opening and closing export tags, so
            // one cut off before the end gives nullopt. Without a thumbnail element the URL keeps
            // its default.
            u.read_document = [](const std::string& text) -> std::optional<story_update::StoryDocument> {
                if (text.find("<export>") == std::string::npos || text.find("</export>") == std::string::npos)
                    return std::nullopt;
                std::smatch thumb;
                story_update::StoryDocument d;
                if (std::regex_search(text, thumb, std::regex("<downloadThumbURL>([^<]*)</downloadThumbURL>")))
                    d.thumbnail_url = thumb[1];
                return d;
            };
            update = &w.create_object("Updates").add_component<UpdateStory>(u);
        });
        // Transfers advance by pumping the client, here once a frame. The lambda holds its own
        // shared pointer, so the client lives as long as the pump does.
        world.add_frame_pump([client = http] { client->pump(); });
        ASSERT_TRUE(world.load_scene_now(0).ok());
        panel.client->text = "demo";
        panel.name->text = "demo";
        panel.password->text = "demo360";
        panel.login->Sign_In();
        // Waits for the last sign-in request too, so that a later idle() is not held up by traffic
        // left over from here.
        ASSERT_TRUE(run_until([this] { return panel.login->logged_in && http->active_count() == 0; }));
        session->preview_path = folder();
    }

    // The limit is 20 seconds of real time, while each frame moves the world 0.1 s. A frame runs
    // before `done` is first asked, so work just started gets a turn before idle() can report it
    // finished. The short wait keeps the loop from spinning.
    bool run_until(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            world.run_frame(0.1f);
            if (done()) return true;
            http->wait(5ms);
        }
        return false;
    }
    // Both halves are needed: the state can read kNone while a request is still in flight.
    bool idle() { return session->state == story_update::kNone && http->active_count() == 0; }

    std::string folder() const { return data.path() + "/Zarn360Data/Users/" + kStory; }
    // The document as the server answers it now.
    std::string server_document() {
        // Asks through the signed-in domain, so it works only after SetUp and returns whatever
        // route is set now. A failed call gives an empty string, which the callers' own assertions
        // catch.
        platform::HttpRequest get;
        get.url = panel.login->current_domain + "api/storyXML/" + kStory;
        auto call = http->send(std::move(get));
        EXPECT_TRUE(platform::pump_until_done(*http, *call, 10s));
        return call->ok() ? call->reply().body : std::string();
    }
    // A missing file reads as an empty string, not as an error.
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The story as a download leaves it: the server's document, a thumbnail, media.
    void download_story() {
        // The document is stored byte for byte as served, so the first check finds no difference.
        // Creating media/Scene also creates the story's folder, which the files written after it
        // need.
        const std::string document = server_document();
        ASSERT_FALSE(document.empty());
        fs::create_directories(folder() + "/media/Scene");
        std::ofstream(folder() + "/Story.xml", std::ios::binary) << document;
        std::ofstream(folder() + "/thumb.jpg", std::ios::binary) << "old";
        std::ofstream(folder() + "/media/Scene/scene1.png", std::ios::binary) << "scene";
    }
    // The author retitles the story: the server answers the changed document from now on.
    void change_server_title(const std::string& title) {
        // The assertion matters because regex_replace returns the text unchanged when nothing
        // matches, and the test would then wait for an offer that cannot come. The title is used
        // as a replacement format, so a `$` in it would be interpreted.
        std::string text = server_document();
        ASSERT_NE(text.find("<title>Harbour walk</title>"), std::string::npos);
        text = std::regex_replace(text, std::regex("<title>Harbour walk</title>"), "<title>" + title + "</title>");
        ASSERT_TRUE(server->route({{"method", "GET"}, {"path", "/c/demo/api/storyXML/" + std::string(kStory)}, {"body", text}})
                        .ok());
    }
    // Uses EXPECT because a fatal assertion cannot stand in a function that returns a value.
    bool check() {
        update->Check_For_Avaiable_Update();
        EXPECT_TRUE(run_until([this] { return idle(); }));
        return update->update_offered(kStory);
    }

    // Members are destroyed from the last to the first: the world goes before the client and
    // server its components use, and the folder goes last. `update` is a plain pointer to a
    // component the world owns.
    test_support::TempFolder data;
    std::unique_ptr<test_support::ContentServer> server;
    std::shared_ptr<platform::HttpClient> http;
    std::shared_ptr<RecordingSession> session;
    engine::World world;
    signin::SignInPanel panel;
    UpdateStory* update = nullptr;
};

// The wait is for the recorded download request, the last step of the road, and not for idle().
// The thumbnail is told from the three-byte "old" by its length and by the letters that follow the
// first byte of a PNG signature.
TEST_F(UpdateServerTest, ChangedServerDocumentIsOfferedAndFetchedWithItsThumbnail) {
    download_story();
    EXPECT_FALSE(check());  // the same document
    change_server_title("Harbour at night");
    ASSERT_TRUE(check());
    EXPECT_TRUE(session->shown[Control::update_button]);

    update->Update_Story();
    ASSERT_TRUE(run_until([this] { return !session->update_downloads.empty(); }));
    EXPECT_NE(read(folder() + "/Story.xml").find("<title>Harbour at night</title>"), std::string::npos);
    const std::string thumb = read(folder() + "/thumb.jpg");
    ASSERT_GE(thumb.size(), 8u);
    EXPECT_EQ(thumb.substr(1, 3), "PNG");  // the server's thumbnail, not the old file
    EXPECT_FALSE(fs::exists(folder() + "/media"));
    ASSERT_EQ(session->refreshed.size(), 1u);
    EXPECT_EQ(session->refreshed[0].guid, kStory);
}

// The check must see the complete changed document, so the cut is routed only after the offer.
TEST_F(UpdateServerTest, DocumentBrokenOffHalfWayLeavesTheDownloadedStoryWhole) {
    download_story();
    const std::string before = read(folder() + "/Story.xml");
    change_server_title("Harbour at dawn");
    ASSERT_TRUE(check());
    // The argument server_document() is evaluated before route() runs, so the body is the full
    // changed text, and the connection closes after 200 bytes of it.
    ASSERT_TRUE(server
                    ->route({{"method", "GET"},
                             {"path", "/c/demo/api/storyXML/" + std::string(kStory)},
                             {"body", server_document()},
                             {"close_after_bytes", 200}})
                    .ok());
    update->Update_Story();
    // Idle alone does not show that the failure was handled, so the wait also asks for the update
    // control to be shown.
    ASSERT_TRUE(run_until([this] { return idle() && session->shown[Control::update_button]; }));
    EXPECT_EQ(read(folder() + "/Story.xml"), before);
    EXPECT_EQ(read(folder() + "/media/Scene/scene1.png"), "scene");
    EXPECT_TRUE(session->update_downloads.empty());
    EXPECT_TRUE(session->layouts.back());  // still the Downloaded layout: it plays
}

}  // namespace
}  // namespace update_test
