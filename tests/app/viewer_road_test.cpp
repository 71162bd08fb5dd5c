// The lobby's main road in the assembled viewer against the local content
// server: sign in with the demo account, the story bar lists the demo
// stories, a preview opens, the download starts through the preview's own
// action (choosing a resolution when the chooser offers one), runs to the
// end and the preview offers Play, which reaches the player with the story's
// scenes; and a download cancelled while it runs leaves the story as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <functional>

#include "app/app_context.h"
#include "app/lobby_download_wiring.h"
#include "app/lobby_scene.h"
#include "app/player_scene.h"
#include "app/viewer_world.h"
#include "core/story/ScenesManager.h"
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

}  // namespace
