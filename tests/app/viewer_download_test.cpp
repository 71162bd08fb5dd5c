// The assembled viewer downloading demo stories from the local content
// server as a new user would: sign in with the demo account, open a story's
// document, choose a resolution, wait for the archive, the extraction, the
// scene video and the missing file; then start again without the server and
// find the story still complete.
#include <gtest/gtest.h>

#include <chrono>

#include "app/app_context.h"
#include "app/lobby_scene.h"
#include "app/scene_services.h"
#include "app/viewer_world.h"
#include "engine/world.h"
#include "lobby/DownloadRessolutionSwitch.h"
#include "lobby/InternetConnectionCheck.h"
#include "lobby/MediaDownload.h"
#include "lobby/StoryDownloadingManager.h"
#include "lobby/UserLogin.h"
#include "platform/files/file_system.h"
#include "support/content_server/content_server.h"
#include "support/temp_folder.h"

namespace {

using namespace std::chrono_literals;

class ViewerDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::ContentServer::Options options;
        options.https = false;
        options.content = temp_.path() + "/content";
        options.demo = true;
        auto started = test_support::ContentServer::start(options);
        ASSERT_TRUE(started.ok()) << started.error().describe();
        server_ = std::move(*started);
    }
    void TearDown() override {
        world_.reset();
        context_.reset();
    }

    void open() {
        world_.reset();
        context_.reset();
        app::AppOptions options;
        options.data_dir = temp_.path() + "/data";
        options.config_dir = temp_.path() + "/config";
        options.lookup_url = server_ ? server_->lookup_url() : "http://127.0.0.1:9/lookup/";
        options.probe_url = (server_ ? server_->http_base() : std::string("http://127.0.0.1:9/")) + "probe";
        auto opened = app::open_app_context(options, [](std::string_view) -> std::optional<std::string> { return {}; });
        ASSERT_TRUE(opened.ok()) << opened.error().describe();
        context_ = std::move(*opened);
        world_ = std::make_unique<engine::World>();
        app::set_up_viewer_world(*world_, *context_);
        ASSERT_TRUE(world_->load_scene_now(app::kLobbyScene).ok());
        world_->run_frame(0.1f);
    }

    bool run_until(const std::function<bool()>& done, std::chrono::seconds limit = 30s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            world_->run_frame(0.1f);
            if (done()) return true;
            context_->http->wait(3ms);
        }
        return false;
    }

    void sign_in() {
        UserLogin* login = UserLogin::ins.get();
        ASSERT_NE(login, nullptr);
        login->client_input_field.get()->text = "demo";
        login->name_input.get()->text = "demo";
        login->password.get()->text = "demo360";
        login->Sign_In();
        ASSERT_TRUE(run_until([&] { return login->logged_in && context_->http->active_count() == 0; }));
    }

    std::string story_folder(const std::string& id) const {
        return context_->data_folder.path() + "/Zarn360Data/Users/" + id;
    }

    // What the preview does when it opens: the story's document in its
    // folder, handed to the download session.
    downloads::StoryDownloadDocument open_preview(const std::string& id) {
        platform::HttpRequest get;
        get.url = UserLogin::ins.get()->current_domain + "api/storyXML/" + id;
        auto call = context_->http->send(get);
        EXPECT_TRUE(platform::pump_until_done(*context_->http, *call, 10000ms));
        EXPECT_TRUE(call->ok());
        const std::string xml = story_folder(id) + "/Story.xml";
        EXPECT_TRUE(platform::create_directories(story_folder(id)).ok());
        EXPECT_TRUE(platform::write_text_atomic(xml, call->reply().body).ok());
        auto document = Export::Load_Xml(xml);
        EXPECT_TRUE(document.ok()) << document.error().describe();
        if (!document.ok()) return {};
        downloads::StoryDownloadDocument record = app::download_document(**document);
        StoryDownloadingManager* session = StoryDownloadingManager::ins.get();
        session->guid = id;
        session->previewing_story_path = story_folder(id);
        session->On_Story_Info_Panel_Open_Or_Segment_Slide(record, id);
        return record;
    }

    void choose(const std::string& resolution, const downloads::StoryDownloadDocument& record) {
        DownloadRessolutionSwitch* chooser = DownloadRessolutionSwitch::ins.get();
        ASSERT_NE(chooser, nullptr);
        chooser->thumb_template = [](engine::World& w) -> engine::Object& {
            engine::Object& o = w.create_object("thumb");
            o.add_component<RessolutionSwitchThumb>();
            return o;
        };
        chooser->Spawn_Thumbs(record);
        ASSERT_EQ(chooser->ressolution_thumbs.size(), 4u);
        for (auto& thumb : chooser->ressolution_thumbs)
            if (thumb->ressolution == resolution) thumb->Inject_New_Download_Url();
    }

    bool downloaded() {
        StoryDownloadingManager* session = StoryDownloadingManager::ins.get();
        return run_until([&] {
            return session->download_state == Download_State::NONE &&
                   session->currently_downloading_story_guid.empty() && context_->http->active_count() == 0 &&
                   !session->media_started;
        });
    }

    test_support::TempFolder temp_;
    std::unique_ptr<test_support::ContentServer> server_;
    std::unique_ptr<app::AppContext> context_;
    std::unique_ptr<engine::World> world_;
};

TEST_F(ViewerDownloadTest, DemoStoriesDownloadThenOpenOfflineAfterARestart) {
    open();
    sign_in();
    ASSERT_TRUE(run_until([&] { return InternetConnectionCheck::ins.get()->connected; }));

    // The story with a video scene: the archive without it, then the video of the chosen resolution.
    auto city = open_preview("demo-city");
    choose("1440", city);
    ASSERT_TRUE(downloaded());
    const std::string city_media = story_folder("demo-city") + "/media";
    EXPECT_TRUE(downloads::looks_downloaded(story_folder("demo-city")));
    EXPECT_TRUE(platform::file_exists(city_media + "/Scene/scene1.png"));
    EXPECT_NE(platform::read_text(city_media + "/Scene/scene2.mp4").value_or("").find("demo video 1440"),
              std::string::npos);
    EXPECT_TRUE(platform::file_exists(city_media + "/Media/icon.png"));
    EXPECT_TRUE(platform::file_exists(city_media + "/page.html"));
    EXPECT_FALSE(platform::path_exists(context_->data_folder.path() + "/Zarn360Data/story.zip"));

    // The story whose archive lacks its icon: phase 5 fetches it.
    auto forest = open_preview("demo-forest");
    choose("720", forest);
    ASSERT_TRUE(downloaded());
    EXPECT_TRUE(downloads::looks_downloaded(story_folder("demo-forest")));
    EXPECT_TRUE(platform::file_exists(story_folder("demo-forest") + "/media/Media/icon.png"));
    EXPECT_EQ(context_->settings->get_string("Resolution for demo-forest"), "720");

    // Restart without the server: both stories are still whole.
    server_.reset();
    open();
    EXPECT_TRUE(downloads::looks_downloaded(story_folder("demo-city")));
    EXPECT_TRUE(downloads::looks_downloaded(story_folder("demo-forest")));
    EXPECT_TRUE(platform::file_exists(city_media + "/Scene/scene2.mp4"));
}

}  // namespace
