// The assembled viewer downloading demo stories from the local content
// server as a new user would: sign in with the demo account, open a story's
// document, choose a resolution, wait for the archive, the extraction, the
// scene video and the missing files; then start again without the server and
// find the stories still complete.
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
#include "viewer_fixture.h"

namespace {

using namespace std::chrono_literals;

class ViewerDownloadTest : public test_support::ViewerFixture {
protected:
    void SetUp() override { start_demo_server(); }

    // Once the server is gone the look-up option points at a closed port.
    void open() {
        open_viewer(server_ ? server_->lookup_url() : "http://127.0.0.1:9/lookup/");
        world_->run_frame(0.1f);
    }

    void sign_in() {
        sign_in_demo();
        ASSERT_TRUE(run_until([&] { return context_->http->active_count() == 0; }));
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
    // The scene video of the chosen resolution, byte for byte.
    const std::string served_video =
        (test_support::ContentServer::demo_content() / "stories/demo-city/videos/1440/scene2.mp4").string();
    EXPECT_EQ(platform::read_text(city_media + "/Scene/scene2.mp4").value_or("a"),
              platform::read_text(served_video).value_or("b"));
    EXPECT_TRUE(platform::file_exists(city_media + "/Media/icon.png"));
    EXPECT_FALSE(platform::path_exists(context_->data_folder.path() + "/Zarn360Data/story.zip"));

    // The story whose archive lacks its media: phase 5 fetches each.
    auto forest = open_preview("demo-forest");
    choose("720", forest);
    ASSERT_TRUE(downloaded());
    EXPECT_TRUE(downloads::looks_downloaded(story_folder("demo-forest")));
    for (const char* name : {"icon.png", "leaf.png", "bark.png", "birds.mp3"})
        EXPECT_TRUE(platform::file_exists(story_folder("demo-forest") + "/media/Media/" + name)) << name;
    EXPECT_EQ(context_->settings->get_string("Resolution for demo-forest"), "720");

    // Restart without the server: both stories are still whole.
    server_.reset();
    open();
    EXPECT_TRUE(downloads::looks_downloaded(story_folder("demo-city")));
    EXPECT_TRUE(downloads::looks_downloaded(story_folder("demo-forest")));
    EXPECT_TRUE(platform::file_exists(city_media + "/Scene/scene2.mp4"));
}

}  // namespace
