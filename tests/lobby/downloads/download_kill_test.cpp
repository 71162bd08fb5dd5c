// A download killed (SIGKILL) at random moments, 50 times, each followed by
// the start-up sweep a restarted viewer runs: the story is then either
// complete or not downloaded at all, never half, and no archive, partial
// transfer or temporary file is left anywhere in the data folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/world.h"
#include "lobby/MediaDownload.h"
#include "lobby/MediaExtraction.h"
#include "lobby/StoryDownloadingManager.h"
#include "lobby/start_up_sweep.h"
#include "platform/archive/zip_extractor.h"
#include "platform/archive/zip_fixtures.h"
#include "platform/files/file_system.h"
#include "platform/http/http_client.h"
#include "platform/settings/memory_settings.h"
#include "support/content_server/start_for_test.h"
#include "support/real_time_loop.h"
#include "support/temp_folder.h"

namespace {

constexpr const char* kStory = "story-k";

// The child's whole life: one download of the story, frame after frame.
[[noreturn]] void download_in_child(const std::string& p, const std::string& base) {
    auto folder = platform::DataFolder::open(p);
    // _exit ends the child without the exit handlers it inherited from the test process through
    // fork. The codes tell the parent what happened: 3 for a data folder that does not open, 4 for
    // a download that did not finish in time, 0 for a finished one.
    if (!folder.ok()) ::_exit(3);
    auto http = std::shared_ptr<platform::HttpClient>(platform::make_curl_http_client());
    auto services = std::make_shared<downloads::DownloadServices>();
    services->http = http;
    services->extractor = std::make_shared<platform::ZipExtractor>();
    services->data_folder = *folder;
    services->settings = std::make_shared<platform::MemorySettings>();
    services->connected = [] { return true; };
    bool finished = false;
    // The gif step starts once a download has succeeded, so it serves as the finish signal.
    services->start_gif_extraction = [&finished] { finished = true; };
    engine::World world;
    world.add_frame_pump([http] { http->pump(); });
    engine::Object& object = world.create_object("StoryDownloadingManager");
    auto& manager = object.add_component<StoryDownloadingManager>(services);
    auto& download = object.add_component<MediaDownload>();
    object.add_component<MediaExtraction>();
    const std::string story = p + "/Zarn360Data/Users/" + kStory;
    manager.guid = kStory;
    manager.previewing_story_path = story;
    downloads::StoryDownloadDocument document;
    // m1.jpg is also in the archive and m3.mp3 is not, so one media file is left to fetch
    // separately.
    document.media_download_urls = {base + "media/m1.jpg", base + "media/m3.mp3"};
    manager.On_Story_Info_Panel_Open_Or_Segment_Slide(document, kStory);
    // Set by hand, without a chooser: the address is the archive itself, and s2.mp4 is queued as
    // the scene's video.
    manager.url = base + "stories_zip/story.zip";
    manager.direct_url_download = true;
    manager.videos_to_download = {base + "videos/s2.mp4"};
    download.Start_Download();
    test_support::run_frames_until([&finished] { return finished; }, [&world] { world.run_frame(0.1f); }, *http);
    ::_exit(finished ? 0 : 4);
}

// What a kill may leave behind that a restart must not keep: the archive,
// a partial transfer, the extractor's and the atomic writer's temporaries.
std::vector<std::string> leftovers_in(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name == "story.zip" || name.ends_with(".part") || name.find(".tmp-") != std::string::npos ||
            name.starts_with(".viewer-part-"))
            found.push_back(entry.path().string());
    }
    return found;
}

TEST(DownloadKillTest, KilledAtRandomMomentsTheStoryIsWholeOrAbsent) {
    auto server = test_support::start_content_server(test_support::plain_http());
    ASSERT_NE(server, nullptr);
    test_support::TempFolder content;
    std::filesystem::create_directories(content.path() + "/stories_zip");
    // Incompressible bytes, as real media are, so the extraction takes a while.
    std::mt19937 bytes(7);
    std::vector<zip_fixtures::FixtureEntry> entries = {{"Scene/"}, {"Media/"}};
    for (int i = 0; i < 40; ++i) {
        // 40 files of 65536 bytes give the extractor 2,621,440 bytes to write.
        std::string data(64 * 1024, '\0');
        for (char& c : data) c = static_cast<char>(bytes());
        entries.push_back({"Scene/s" + std::to_string(i) + ".jpg", data, std::nullopt, false});
    }
    entries.push_back({"Media/m1.jpg", "m1"});
    ASSERT_TRUE(zip_fixtures::make_zip(content.path() + "/stories_zip/story.zip", entries));
    std::filesystem::create_directories(content.path() + "/videos");
    std::filesystem::create_directories(content.path() + "/media");
    std::ofstream(content.path() + "/videos/s2.mp4") << std::string(200000, 'v');
    std::ofstream(content.path() + "/media/m3.mp3") << "m3";
    ASSERT_TRUE(server->route({{"path", "/"}, {"match", "prefix"}, {"dir", content.path()}}).ok());
    // Answers for this one file in place of the folder route: 200000 bytes in pieces of 20000 are
    // 10 pieces, 20 ms apart, so the video takes around 200 ms and random kills can land in it.
    ASSERT_TRUE(server
                    ->route({{"path", "/videos/s2.mp4"},
                             {"file", content.path() + "/videos/s2.mp4"},
                             {"piece_bytes", 20000},
                             {"piece_delay_ms", 20}})
                    .ok());

    test_support::TempFolder data;
    test_support::TempFolder settings;
    auto p = platform::DataFolder::open(data.path());
    ASSERT_TRUE(p.ok());
    const std::string story = data.path() + "/Zarn360Data/Users/" + kStory;
    // The fixed seed repeats the same delays from run to run; where in the download a kill lands
    // still depends on the machine's speed.
    std::mt19937 moments(2026);
    std::uniform_int_distribution<int> delay_ms(0, 600);
    int complete = 0, absent = 0, with_archive = 0;
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        downloads::remove_killed_run_leftovers(*p, settings.path());
        std::error_code ignored;
        // A story completed in the round before would otherwise pass for this round's result.
        std::filesystem::remove_all(story + "/media", ignored);
        ASSERT_TRUE(platform::create_directories(story).ok());
        ASSERT_TRUE(platform::create_directories(data.path() + "/Zarn360Data").ok());
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // download_in_child never returns, so the child cannot run on into the parent's checks or
        // fork children of its own.
        if (child == 0) download_in_child(data.path(), server->http_base());
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms(moments)));
        ::kill(child, SIGKILL);
        // The wait comes before any look at the disk, because a reaped child can write nothing
        // more. A child that finished early stays a zombie until this point, so its pid still
        // belonged to it when the signal was sent.
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Either killed, or finished with code 0 before the signal; the child's codes 3 and 4 fail
        // the test.
        ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;

        // Killed with the archive whole on disk: before or during its extraction.
        if (platform::path_exists(data.path() + "/Zarn360Data/story.zip")) ++with_archive;
        // Has to follow the count of archives above, since it removes story.zip.
        downloads::remove_killed_run_leftovers(*p, settings.path());
        EXPECT_EQ(leftovers_in(data.path()), std::vector<std::string>{});
        // When the story counts as downloaded, the files of all three sources must be whole: the
        // slow video, the separately fetched m3.mp3 and the 40 images from the archive.
        if (downloads::looks_downloaded(story)) {
            ++complete;
            EXPECT_EQ(platform::file_size(story + "/media/Scene/s2.mp4").value_or(0), 200000u);
            EXPECT_EQ(platform::read_text(story + "/media/Media/m3.mp3").value_or(""), "m3");
            for (int i = 0; i < 40; ++i)
                EXPECT_EQ(platform::file_size(story + "/media/Scene/s" + std::to_string(i) + ".jpg").value_or(0),
                          65536u);
        } else {
            ++absent;
            // Absent means no media folder at all; a half-filled one must be gone after the sweep.
            EXPECT_FALSE(platform::path_exists(story + "/media"));
        }
    }
    // The moments spread over the whole download: some rounds ended before
    // it finished, some after, and some with the archive on disk.
    EXPECT_GT(absent, 0);
    // At least one round must have given the sweep a story.zip to remove, or that part of it went
    // untested.
    EXPECT_GT(with_archive, 0);
    std::printf("killed 50 downloads: %d complete, %d not downloaded, %d with the archive on disk\n", complete,
                absent, with_archive);
}

}  // namespace
