// A lobby object with the download session (manager, transfers, extraction)
// and its controls as plain widgets, on a given HTTP client and extractor,
// in a temporary data folder; records what it showed and recorded.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/world.h"
#include "lobby/MediaDownload.h"
#include "lobby/MediaExtraction.h"
#include "lobby/StoryDownloadingManager.h"
#include "platform/files/file_system.h"
#include "platform/settings/memory_settings.h"
#include "support/temp_folder.h"

namespace downloads_test {

inline constexpr const char* kStory = "story-a";

// The service callbacks capture this, so a lobby has to stay at one address for its whole life:
// hold it in place or through a unique_ptr, and do not copy or move it.
struct DownloadLobby {
    // Declared first and so destroyed last: the folder stays on disk until the world and its
    // components are gone.
    test_support::TempFolder data;
    engine::World world;
    std::shared_ptr<downloads::DownloadServices> services = std::make_shared<downloads::DownloadServices>();
    std::shared_ptr<platform::MemorySettings> settings = std::make_shared<platform::MemorySettings>();
    // Read afresh on each connected() call, so a test can drop the connection in the middle of a
    // download.
    bool online = true;
    std::vector<std::string> info;
    std::vector<std::string> actions;  // "ACTION id"
    int gif_starts = 0;
    StoryDownloadingManager* manager = nullptr;
    MediaDownload* download = nullptr;
    MediaExtraction* extraction = nullptr;
    engine::Text* status = nullptr;
    engine::Text* progress = nullptr;
    engine::Image* fill = nullptr;

    DownloadLobby(std::shared_ptr<platform::HttpClient> http, std::shared_ptr<platform::ArchiveExtractor> extractor) {
        auto folder = platform::DataFolder::open(data.path());
        // ASSERT_TRUE cannot be used in a constructor because it returns from the function, hence
        // EXPECT_TRUE.
        EXPECT_TRUE(folder.ok());
        services->data_folder = *folder;
        services->http = http;
        services->extractor = std::move(extractor);
        services->settings = settings;
        services->connected = [this] { return online; };
        services->current_domain = [] { return std::string("http://content.test:8080/c/demo/"); };
        // A fixed answer, so no name look-up ever leaves the machine.
        services->host_to_ip = [](std::string_view) -> base::Result<std::string> { return std::string("10.0.0.5"); };
        services->info_label = [this](const std::string& text, float, engine::Color) { info.push_back(text); };
        services->add_action = [this](const std::string& action, const std::string& id) {
            actions.push_back(action + " " + id);
        };
        services->start_gif_extraction = [this] { ++gif_starts; };
        (void)platform::create_directories(story_path());
        (void)platform::create_directories(data.path() + "/Zarn360Data");
        engine::Object& object = world.create_object("StoryDownloadingManager");
        manager = &object.add_component<StoryDownloadingManager>(services);
        // Only the manager is handed the services. The transfer and extraction components get none
        // of their own and sit beside it on the same object.
        download = &object.add_component<MediaDownload>();
        extraction = &object.add_component<MediaExtraction>();
        manager->download_button = &world.create_object("download_button");
        manager->play_button = &world.create_object("play_button");
        manager->delete_button = &world.create_object("delete_button");
        manager->cancel_download_button = &world.create_object("cancel_download_button");
        manager->downloading_panel = &world.create_object("downloading_panel");
        manager->downloading_another_story_label = &world.create_object("downloading_another_story_label");
        status = &world.create_object("status_txt").add_component<engine::Text>();
        progress = &world.create_object("progress").add_component<engine::Text>();
        fill = &world.create_object("fill").add_component<engine::Image>();
        manager->status_txt = status;
        manager->download_extract_progress_label = progress;
        manager->process_fillbar = fill;
        // Replies are delivered by pumping the client once a frame, so after a request a test has
        // to run frames before anything arrives. The lambda holds its own reference to the client,
        // and a null client is skipped.
        world.add_frame_pump([http] {
            if (http) http->pump();
        });
        // Comes last because the manager needs its buttons and labels wired before it is told of a
        // story.
        open_preview(kStory, {});
    }

    std::string story_path(const std::string& id = kStory) const { return data.path() + "/Zarn360Data/Users/" + id; }
    // A single archive path serves all stories, whatever their id; an incomplete transfer lies
    // beside it with ".part" added.
    std::string buffer() const { return data.path() + "/Zarn360Data/story.zip"; }

    // The id, folder and address are set before the manager is notified, so that it never sees a
    // new story with the old one's path. Call it again with another id to slide to a different
    // story.
    void open_preview(const std::string& id, const downloads::StoryDownloadDocument& document) {
        manager->guid = id;
        manager->previewing_story_path = story_path(id);
        manager->url = "http://content.test:8080/story/" + id + "/zip?test_case=true";
        manager->On_Story_Info_Panel_Open_Or_Segment_Slide(document, id);
    }

    // With the default step, frames(10) is one second of lobby time.
    void frames(int count, float dt = 0.1f) {
        for (int i = 0; i < count; ++i) world.run_frame(dt);
    }

    // Nothing of a failed or cancelled download is left that could pass for a story.
    void expect_nothing_left(const std::string& id = kStory) const {
        // The story's own folder may remain, as the constructor creates it. What must be gone is
        // the media, the unfinished marker, the archive and its partial file, and the story must
        // not look downloaded.
        EXPECT_EQ(manager->download_state, Download_State::NONE);
        EXPECT_FALSE(platform::path_exists(story_path(id) + "/media"));
        EXPECT_FALSE(platform::path_exists(story_path(id) + "/" + downloads::kUnfinishedMarker));
        EXPECT_FALSE(platform::path_exists(buffer()));
        EXPECT_FALSE(platform::path_exists(buffer() + ".part"));
        EXPECT_FALSE(downloads::looks_downloaded(story_path(id)));
    }
};

}  // namespace downloads_test
