// The lobby's main road in the assembled viewer against the local content
// server: sign in with the demo account, the story bar lists the demo
// stories, a preview opens, the download starts through the preview's own
// action (choosing a resolution when the chooser offers one), runs to the
// end and the preview offers Play, which reaches the player with the story's
// scenes; a download cancelled while it runs leaves the story as it was; and
// every story of the server downloads in each resolution its document offers
// and plays.
#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <functional>

#include "app/app_context.h"
#include "app/lobby_download_wiring.h"
#include "app/lobby_scene.h"
#include "app/player_scene.h"
#include "app/viewer_world.h"
#include "core/input/CardboardSwitcher.h"
#include "core/player/Offline_Player_Manager.h"
#include "core/story/ScenesManager.h"
#include "core/story/story_records.h"
#include "hotspots/HotspotsCreator.h"
#include "engine/world.h"
#include "lobby/DownloadRessolutionSwitch.h"
#include "lobby/InternetConnectionCheck.h"
#include "lobby/StoryDownloadingManager.h"
#include "lobby/UserLogin.h"
#include "lobby/catalogue/StoriesHorizontalBar.h"
#include "lobby/catalogue/StoryPreviewPanel.h"
#include "lobby/catalogue/StoryThumbnail.h"
#include "lobby/catalogue/preview_download_controls.h"
#include "platform/files/file_system.h"
#include "platform/image/image_codec.h"
#include "viewer_fixture.h"

namespace {

using namespace std::chrono_literals;

bool shown(const engine::Weak<engine::Object>& object) { return object.get() != nullptr && object->active_self(); }

class ViewerRoadTest : public test_support::ViewerFixture {
protected:
    void SetUp() override {
        start_demo_server();
        open_viewer(server_->lookup_url());
        world_->run_frame(0.1f);
    }

    // Signs in as the demo user and waits for the bar to show the demo stories.
    void sign_in_and_list() {
        sign_in_demo();
        ASSERT_TRUE(run_until([] {
            const StoriesHorizontalBar* bar = StoriesHorizontalBar::ins.get();
            return bar != nullptr && bar->story_Thumbnails.size() == 4;
        })) << "the bar lists the four demo stories";
        ASSERT_TRUE(run_until([&] { return InternetConnectionCheck::ins.get()->connected; }));
        for (const char* id : {"demo-story", "demo-harbour", "demo-forest", "demo-city"})
            EXPECT_NE(app::bar_thumbnail(id), nullptr) << id;
    }

    // Selects the story's bar thumbnail, as a click on it does.
    void open_preview(const std::string& id) {
        StoryThumbnail* thumb = app::bar_thumbnail(id);
        ASSERT_NE(thumb, nullptr);
        thumb->Call_Back_Function();
        world_->run_frame(0.1f);
    }

    // The preview's download action; picks `resolution` when the chooser shows.
    void start_download(const std::string& resolution) {
        StoryPreviewPanel::ins->Call_Back_Function_Start_Download();
        DownloadRessolutionSwitch* chooser = DownloadRessolutionSwitch::ins.get();
        ASSERT_NE(chooser, nullptr);
        if (!shown(chooser->panel)) return;
        bool picked = false;
        for (auto& thumb : chooser->ressolution_thumbs)
            if (thumb && thumb->ressolution == resolution && !picked) {
                thumb->Inject_New_Download_Url();
                picked = true;
            }
        ASSERT_TRUE(picked) << "the chooser offers " << resolution;
    }

};

TEST_F(ViewerRoadTest, SignInListPreviewDownloadAndPlay) {
    sign_in_and_list();
    open_preview("demo-city");
    PreviewDownloadControls* controls = PreviewDownloadControls::ins.get();
    StoryDownloadingManager* session = StoryDownloadingManager::ins.get();
    ASSERT_NE(controls, nullptr);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->guid, "demo-city");
    EXPECT_EQ(session->previewing_story_path, story_folder("demo-city"));
    EXPECT_FALSE(session->url.empty());
    EXPECT_FALSE(session->previewing_document.zip_1080.empty()) << "the document reached the session";
    EXPECT_TRUE(shown(controls->download_button));
    EXPECT_FALSE(shown(controls->play_button));

    start_download("1080");
    EXPECT_EQ(session->currently_downloading_story_guid, "demo-city");
    EXPECT_NE(controls->download_state(), catalogue::Download_State::NONE);
    EXPECT_TRUE(shown(controls->cancel_download_button)) << "a running download offers cancel";
    EXPECT_TRUE(shown(controls->downloading_panel));
    float most_filled = 0.0f;
    ASSERT_TRUE(run_until([&] {
        if (engine::Image* fill = controls->fill.get()) most_filled = std::max(most_filled, fill->fill_amount());
        return session->download_state == Download_State::NONE && session->currently_downloading_story_guid.empty() &&
               !session->media_started && context_->http->active_count() == 0;
    }));
    EXPECT_GT(most_filled, 0.0f) << "the progress bar moved";
    EXPECT_TRUE(downloads::looks_downloaded(story_folder("demo-city")));
    EXPECT_TRUE(platform::file_exists(story_folder("demo-city") + "/media/Scene/scene2.mp4"));
    auto requests = server_->requests();
    ASSERT_TRUE(requests.ok()) << requests.error().describe();
    int archives = 0;
    for (const test_support::RecordedRequest& request : *requests)
        if (request.path.find("/stories_zip/demo-city/") != std::string::npos) ++archives;
    EXPECT_EQ(archives, 1) << "the archive is fetched once";

    EXPECT_TRUE(shown(controls->play_button)) << "a downloaded story offers Play";
    EXPECT_FALSE(shown(controls->download_button));
    EXPECT_FALSE(shown(controls->cancel_download_button));

    StoryPreviewPanel::ins->Call_Back_Function_Play();
    world_->run_for(1.5f, 0.1f);
    EXPECT_EQ(world_->active_scene(), app::kPlayerScene);
    ScenesManager* scenes = ScenesManager::ins.get();
    ASSERT_NE(scenes, nullptr);
    EXPECT_EQ(scenes->story_path, story_folder("demo-city"));
    EXPECT_FALSE(scenes->scenes.empty()) << "the story session holds the story's scenes";
}

TEST_F(ViewerRoadTest, ACancelledDownloadLeavesTheStoryNotDownloaded) {
    sign_in_and_list();
    open_preview("demo-forest");
    PreviewDownloadControls* controls = PreviewDownloadControls::ins.get();
    StoryDownloadingManager* session = StoryDownloadingManager::ins.get();
    start_download("720");
    ASSERT_EQ(session->currently_downloading_story_guid, "demo-forest");
    // Cancelled once the archive transfer or the extraction runs, else
    // while the archive address is still being asked for.
    run_until([&] {
        return session->download_state == Download_State::DOWNLOADING ||
               session->download_state == Download_State::EXTRACTING;
    }, 5s);
    ASSERT_NE(session->download_state, Download_State::NONE) << "the download ended before the cancel";
    StoryPreviewPanel::ins->Call_Back_Function_CancelDownload();
    world_->run_for(1.0f, 0.1f);
    run_until([&] { return context_->http->active_count() == 0; });

    EXPECT_EQ(session->download_state, Download_State::NONE);
    EXPECT_FALSE(downloads::looks_downloaded(story_folder("demo-forest")));
    EXPECT_FALSE(platform::path_exists(story_folder("demo-forest") + "/media"));
    EXPECT_FALSE(platform::path_exists(context_->data_folder.path() + "/Zarn360Data/story.zip"));
    EXPECT_TRUE(shown(controls->download_button)) << "the not-downloaded layout";
    EXPECT_FALSE(shown(controls->play_button));
    EXPECT_FALSE(shown(controls->cancel_download_button));
    EXPECT_FALSE(shown(controls->downloading_panel));

    // The story downloads again afterwards.
    start_download("720");
    ASSERT_TRUE(run_until([&] {
        return session->download_state == Download_State::NONE && session->currently_downloading_story_guid.empty() &&
               !session->media_started && context_->http->active_count() == 0;
    }));
    EXPECT_TRUE(downloads::looks_downloaded(story_folder("demo-forest")));
    EXPECT_TRUE(shown(controls->play_button));
}

// Two runs of the viewer and its server in a row, the server keeping its port
// in its port file: a story whose document the first run fetched names that
// server's addresses, and downloads in the second.
class TwoRunsTest : public ViewerRoadTest {
protected:
    void SetUp() override {}
};

TEST_F(TwoRunsTest, AStoryListedInOneRunDownloadsInTheNext) {
    const std::string ports = temp_.path() + "/server/ports.json";
    start_demo_server(ports);
    open_viewer(server_->lookup_url());
    world_->run_frame(0.1f);
    sign_in_and_list();
    ASSERT_TRUE(run_until([&] { return context_->http->active_count() == 0; }));
    const int port = server_->http_port();
    close_viewer();
    server_.reset();

    start_demo_server(ports);
    ASSERT_EQ(server_->http_port(), port) << "the server is back on its address";
    open_viewer(std::nullopt);  // the look-up address the first run stored
    world_->run_frame(0.1f);
    sign_in_and_list();
    // The first run's document, with the first run's server in its addresses.
    auto document = platform::read_text(story_folder("demo-forest") + "/Story.xml");
    ASSERT_TRUE(document.ok());
    EXPECT_NE(document->find("http://127.0.0.1:" + std::to_string(port) + "/storage/app/stories_zip/demo-forest/"),
              std::string::npos);
    open_preview("demo-forest");
    StoryDownloadingManager* session = StoryDownloadingManager::ins.get();
    start_download("1080");
    ASSERT_TRUE(run_until([&] {
        return session->download_state == Download_State::NONE && session->currently_downloading_story_guid.empty() &&
               !session->media_started && context_->http->active_count() == 0;
    }));
    EXPECT_TRUE(downloads::looks_downloaded(story_folder("demo-forest")));
    EXPECT_TRUE(platform::file_exists(story_folder("demo-forest") + "/media/Media/birds.mp3"));
}

// Each story of the server in each resolution its document offers (one
// archive alone is taken without a choice): the download through the
// preview's own action, every file the document names on disk, pictures
// and videos of that resolution, then Play reaching the player with the
// story's first scene and its hotspots; back to the lobby, delete, next.
class EveryDemoStoryTest : public ViewerRoadTest, public ::testing::WithParamInterface<const char*> {
protected:
    static int panorama_width(const std::string& resolution) {
        if (resolution == "720") return 1440;
        if (resolution == "1440") return 2880;
        if (resolution == "2160") return 4096;
        return 2048;  // 1080, and the one image archive
    }

    // Every scene and media file of the downloaded document: videos of the
    // chosen resolution, pictures of `pictures` (an archive without videos
    // holds one resolution of pictures).
    void expect_whole(const std::string& id, const std::string& resolution, const std::string& pictures) {
        auto tree = Export::Load_Xml(story_folder(id) + "/Story.xml");
        ASSERT_TRUE(tree.ok()) << tree.error().describe();
        const story& record = *tree.value()->_story;
        const auto name_of = [](const std::string& address) { return address.substr(address.rfind('/') + 1); };
        for (const auto& scene : record._sceneList->scene_List) {
            const std::string name = name_of(scene->downloadURL.value_or(""));
            const std::string file = story_folder(id) + "/media/Scene/" + name;
            ASSERT_TRUE(platform::file_exists(file)) << file;
            if (scene->type.value_or("") == "VIDEO") {
                const auto served = test_support::ContentServer::demo_content() /
                                    ("stories/" + id + "/videos/" + resolution + "/" + name);
                EXPECT_EQ(platform::read_text(file).value_or("a"), platform::read_text(served.string()).value_or("b"))
                    << "the video of " << resolution;
                continue;
            }
            auto bytes = platform::read_bytes(file);
            ASSERT_TRUE(bytes.ok());
            auto info = platform::read_image_info(*bytes);
            ASSERT_TRUE(info.ok()) << file;
            EXPECT_EQ(info->width, panorama_width(pictures)) << file;
        }
        for (const auto& media : record._mediaList->media_List) {
            const std::string file = story_folder(id) + "/media/Media/" + name_of(media->downloadURL.value_or(""));
            EXPECT_TRUE(platform::file_exists(file)) << file;
        }
    }
};

TEST_P(EveryDemoStoryTest, DownloadsInEachOfItsResolutionsAndPlays) {
    const std::string id = GetParam();
    sign_in_and_list();
    open_preview(id);
    StoryDownloadingManager* session = StoryDownloadingManager::ins.get();
    ASSERT_NE(session, nullptr);
    const downloads::StoryDownloadDocument offered = session->previewing_document;
    std::vector<std::string> resolutions;
    if (!offered.zip_images.empty()) resolutions.push_back("");
    for (const auto& [name, address] : {std::pair{"720", offered.zip_720}, std::pair{"1080", offered.zip_1080},
                                        std::pair{"1440", offered.zip_1440}, std::pair{"2160", offered.zip_2160}})
        if (offered.zip_images.empty() && !address.empty()) resolutions.push_back(name);
    ASSERT_FALSE(resolutions.empty());
    EXPECT_EQ(resolutions.size(), id == "demo-harbour" ? 1u : 4u);

    for (const std::string& resolution : resolutions) {
        SCOPED_TRACE(id + " in " + (resolution.empty() ? std::string("its one archive") : resolution));
        session = StoryDownloadingManager::ins.get();
        PreviewDownloadControls* controls = PreviewDownloadControls::ins.get();
        ASSERT_NE(controls, nullptr);
        ASSERT_TRUE(shown(controls->download_button));
        start_download(resolution == "2160" ? "2160*" : resolution);  // the chooser marks 4K with a star
        ASSERT_TRUE(run_until([&] {
            return session->download_state == Download_State::NONE && session->currently_downloading_story_guid.empty() &&
                   !session->media_started && context_->http->active_count() == 0;
        }, 60s));
        ASSERT_TRUE(downloads::looks_downloaded(story_folder(id)));
        const std::string chosen = resolution.empty() ? "1080" : resolution;
        expect_whole(id, chosen, offered.zip_novideos.empty() ? chosen : "1080");
        ASSERT_TRUE(shown(controls->play_button));

        StoryPreviewPanel::ins->Call_Back_Function_Play();
        world_->run_for(2.0f, 0.1f);
        ASSERT_EQ(world_->active_scene(), app::kPlayerScene);
        Offline_Player_Manager* player = Offline_Player_Manager::ins.get();
        ASSERT_NE(player, nullptr);
        EXPECT_TRUE(player->media_set_up());
        ASSERT_NE(Offline_Player_Manager::current_scene(), nullptr);
        EXPECT_EQ(Offline_Player_Manager::current_scene()->id, 1);
        ASSERT_NE(HotspotsCreator::ins.get(), nullptr);
        EXPECT_EQ(HotspotsCreator::ins->hotspots.size(), Offline_Player_Manager::current_scene()->hotspots.size());
        EXPECT_FALSE(HotspotsCreator::ins->hotspots.empty());

        // Back in the lobby the story is listed again; its media go for the next resolution.
        CardboardSwitcher::ins->Load_Main_Menu();
        ASSERT_TRUE(run_until([&] { return world_->active_scene() == app::kLobbyScene && app::bar_thumbnail(id) != nullptr; }));
        open_preview(id);
        StoryPreviewPanel::ins->Call_Back_Function_Delete_Story_Data();
        world_->run_frame(0.1f);
        ASSERT_FALSE(platform::path_exists(story_folder(id) + "/media"));
    }
}

INSTANTIATE_TEST_SUITE_P(Stories, EveryDemoStoryTest,
                         ::testing::Values("demo-story", "demo-harbour", "demo-forest", "demo-city"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

}  // namespace
