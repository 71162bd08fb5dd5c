// The assembled lobby with a story already downloaded in the data folder, as a
// previous download leaves it: the story reaches the bar, its preview offers
// Play, and Play enters the player with the story's scenes in the session.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/app_context.h"
#include "app/lobby_scene.h"
#include "app/player_scene.h"
#include "app/viewer_world.h"
#include "core/story/ScenesManager.h"
#include "engine/world.h"
#include "lobby/catalogue/StoriesHorizontalBar.h"
#include "lobby/catalogue/Story3DListing.h"
#include "lobby/catalogue/StoryPreviewPanel.h"
#include "lobby/catalogue/StoryThumbnail.h"
#include "lobby/catalogue/preview_download_controls.h"
#include "support/temp_folder.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

// Creates the parent folders first, because an ofstream does not create them and would fail to
// open.
void write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(LobbyStoriesTest, ADownloadedStoryOnDiskIsShownPreviewedAndPlayed) {
    test_support::TempFolder temp;
    app::AppOptions options;
    options.data_dir = temp.path() + "/data";
    options.config_dir = temp.path() + "/config";
    auto opened = app::open_app_context(
        options, [](std::string_view) -> std::optional<std::string> { return std::nullopt; });
    ASSERT_TRUE(opened.ok()) << opened.error().describe();
    std::unique_ptr<app::AppContext> context = std::move(*opened);
    // Replaces the probe address with a loopback one before the world is set up from this context,
    // so the test does not depend on an outside network.
    context->probe_address = "http://127.0.0.1:9/";
    auto world = std::make_unique<engine::World>();
    app::set_up_viewer_world(*world, *context);
    ASSERT_TRUE(world->load_scene_now(app::kLobbyScene).ok());
    world->run_frames(3, kDt);

    // The story is written after the lobby scene has loaded, so the lobby has to be told about it
    // below. The folder name is the story's id: the same text goes to Stories_Check and is
    // expected as last_opened_guid at the end.
    const std::string story = context->data_folder.path() + "/Zarn360Data/Users/demo-story";
    write(story + "/Story.xml",
          "<?xml version=\"1.0\"?><export><author><firstName>Demo</firstName><authorVisible>1</authorVisible></author>"
          "<story><title>Demo harbour</title><startingMedia>1</startingMedia><sceneCount>1</sceneCount><sceneList>"
          "<scene><id>1</id><type>IMAGE</type><downloadURL>https://cms.example.com/m/quay.jpg</downloadURL></scene>"
          "</sceneList></story></export>");
    // The file carries the last part of the scene's downloadURL as its name. Its content is no
    // real image.
    write(story + "/media/quay.jpg", "not needed before the player draws");

    ASSERT_NE(Story3DListing::ins.get(), nullptr);
    Story3DListing::ins->Stories_Check({"demo-story"});
    // Half a second of world time, about 30 frames at 1/60 s, for the thumbnail to appear.
    world->run_for(0.5f, kDt);
    StoriesHorizontalBar* bar = StoriesHorizontalBar::ins.get();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->story_Thumbnails.size(), 1u);
    StoryThumbnail* thumb = bar->story_Thumbnails[0].get();
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(thumb->story_title, "Demo harbour");
    // The XML gives a first name and no last name, so the author is shown as "Demo" alone.
    EXPECT_EQ(thumb->story_author, "Demo");

    // Both callbacks are called directly, so no pointer input or drawing is needed.
    thumb->Call_Back_Function();
    PreviewDownloadControls* controls = PreviewDownloadControls::ins.get();
    ASSERT_NE(controls, nullptr);
    EXPECT_TRUE(controls->play_button->active_self()) << "a downloaded story offers Play";
    EXPECT_FALSE(controls->download_button->active_self());
    EXPECT_TRUE(controls->hooks.close_curtains) << "Play closes the curtain before the player";

    StoryPreviewPanel::ins->Call_Back_Function_Play();
    // The player scene is not active at once: the curtain closes first, and this run of frames
    // covers that and the scene change.
    world->run_for(1.2f, kDt);
    EXPECT_EQ(world->active_scene(), app::kPlayerScene);
    ScenesManager* session = ScenesManager::ins.get();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->story_path, story);
    ASSERT_EQ(session->scenes.size(), 1u);
    EXPECT_EQ(session->last_opened_guid, "demo-story");
    // Destroys the world while the context and the temp folder it was set up with still exist.
    world.reset();
}

}  // namespace
