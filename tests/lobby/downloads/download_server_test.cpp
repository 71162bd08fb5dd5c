// The main road against the local content server (a real process on
// loopback), the real HTTP client and the real zip extractor: each case ends
// with the story's folder checked on disk.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "download_fixture.h"
#include "lobby/DownloadRessolutionSwitch.h"
#include "platform/archive/zip_extractor.h"
#include "platform/archive/zip_fixtures.h"
#include "platform/http/http_client.h"
#include "support/content_server/start_for_test.h"
#include "support/real_time_loop.h"

namespace {

using downloads_test::DownloadLobby;
using downloads_test::kStory;
using nlohmann::json;

constexpr const char* kResolutions[] = {"720", "1080", "1440", "2160"};

void write_file(const std::string& path, const std::string& bytes) {
    // The parent folders come first because ofstream creates none. The stream is a temporary that
    // closes at the end of its statement, so the bytes are written out before the function
    // returns.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The server process and the served folder live for the whole suite, while SetUp builds the lobby
// and the document anew. Tests that loop over cases call SetUp again themselves, so it must also
// work as a reset in the middle of a test.
class DownloadServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // release hands the server to a raw static pointer that TearDownTestSuite deletes. A
        // failed start leaves it null, and SetUp then stops the test.
        server_ = test_support::start_content_server(test_support::plain_http()).release();
        content_ = new test_support::TempFolder();
        const std::string root = content_->path();
        std::filesystem::create_directories(root + "/stories_zip");
        // The archive per resolution holds the scene image, two of the three
        // media files and the scene video; the no-video archive lacks the video.
        for (const char* res : kResolutions) {
            // m3.mp3 is in none of these archives, so a complete story needs one more request
            // after the extraction.
            ASSERT_TRUE(zip_fixtures::make_zip(root + "/stories_zip/story_" + res + ".zip",
                                               {{"Scene/"},
                                                {"Scene/s1.jpg", "scene image"},
                                                {"Scene/s2_" + std::string(res) + ".mp4", "video " + std::string(res)},
                                                {"Media/"},
                                                {"Media/m1.jpg", "m1"},
                                                {"Media/m2.png", "m2"}}));
            write_file(root + "/videos/s2_" + std::string(res) + ".mp4", "video " + std::string(res));
        }
        ASSERT_TRUE(
            zip_fixtures::make_zip(root + "/stories_zip/novideos.zip",
                                   {{"Scene/s1.jpg", "scene image"}, {"Media/m1.jpg", "m1"}, {"Media/m2.png", "m2"}}));
        ASSERT_TRUE(zip_fixtures::make_zip(root + "/stories_zip/slip.zip",
                                           {{"Scene/s1.jpg", "x"}, {"../../evil.txt", "evil"}}));
        // Mode 0120777 marks the second entry as a symbolic link; its content is the link's
        // target, /etc.
        ASSERT_TRUE(zip_fixtures::make_zip(root + "/stories_zip/link.zip",
                                           {{"Scene/s1.jpg", "x"}, {"Media/l", "/etc", 0120777u}}));
        ASSERT_TRUE(zip_fixtures::make_zip(root + "/stories_zip/empty.zip", {{"Scene/"}}));
        write_file(root + "/media/m3.mp3", "m3 audio");
        write_file(root + "/stories_zip/not_a_zip.zip", "<html>error page</html>");
    }
    static void TearDownTestSuite() {
        delete server_;
        delete content_;
    }

    void SetUp() override {
        ASSERT_NE(server_, nullptr);
        // The server is shared, so routes and recorded requests of the case before are dropped
        // first; they would otherwise answer or be counted in this one.
        ASSERT_TRUE(server_->clear_routes().ok());
        ASSERT_TRUE(server_->clear_records().ok());
        ASSERT_TRUE(server_->route({{"path", "/"}, {"match", "prefix"}, {"dir", content_->path()}}).ok());
        // The extractor is given free_space as it stands now, so a case must set the probe before
        // it calls SetUp. The new lobby is built before the assignment destroys the old one, and
        // both use the same http client.
        lobby = std::make_unique<DownloadLobby>(http, std::make_shared<platform::ZipExtractor>(free_space));
        lobby->services->current_domain = [] { return server_->http_base(); };
        // Well under the 5000 ms for which the stalling routes hold back their data, so those
        // cases end by this timeout and not by a late answer.
        lobby->services->transfer_timeouts.stall = std::chrono::milliseconds(1500);
        document = story_document(server_->http_base());
        lobby->open_preview(kStory, document);
    }

    static downloads::StoryDownloadDocument story_document(const std::string& base) {
        downloads::StoryDownloadDocument d;
        d.zip_720 = base + "stories_zip/story_720.zip";
        d.zip_1080 = base + "stories_zip/story_1080.zip";
        d.zip_1440 = base + "stories_zip/story_1440.zip";
        d.zip_2160 = base + "stories_zip/story_2160.zip";
        downloads::StoryDownloadDocument::SceneVideos image_scene;
        downloads::StoryDownloadDocument::SceneVideos video_scene{
            true, base + "videos/s2_720.mp4", base + "videos/s2_1080.mp4", base + "videos/s2_1440.mp4",
            base + "videos/s2_2160.mp4"};
        d.scenes = {image_scene, video_scene};
        d.media_download_urls = {base + "media/m1.jpg", base + "media/m2.png", base + "media/m3.mp3"};
        return d;
    }

    // Chooses `res` as the chooser's button would.
    void choose(const std::string& res, const downloads::StoryDownloadDocument& doc) {
        engine::Object& object = lobby->world.create_object("Chooser");
        auto& chooser = object.add_component<DownloadRessolutionSwitch>();
        chooser.thumb_template = [](engine::World& w) -> engine::Object& {
            engine::Object& o = w.create_object("thumb");
            o.add_component<RessolutionSwitchThumb>();
            return o;
        };
        chooser.Spawn_Thumbs(doc);
        // The label is the bare number or the number with a star, as in "2160*" for 2160. If no
        // thumb matches, nothing is started and the wait that follows runs out.
        for (auto& thumb : chooser.ressolution_thumbs)
            if (thumb->ressolution == res || thumb->ressolution == res + "*") thumb->Inject_New_Download_Url();
    }

    // Frames of 0.1 s until `done`, bounded in real time (the extraction
    // runs on its own thread at its own pace).
    bool run_until(const std::function<bool()>& done) {
        return test_support::run_frames_until(done, [&] { lobby->frames(1); }, *http);
    }
    // Success shows as soon as the gif step has started. A failure needs more: a message, because
    // the state is NONE before a download as well, and then no worker thread and no open transfer,
    // so the checks on disk do not race with something still writing.
    bool finished_or_failed() {
        return lobby->gif_starts > 0 ||
               (!lobby->info.empty() && lobby->manager->download_state == Download_State::NONE &&
                !lobby->extraction->worker_running() && http->active_count() == 0);
    }
    bool ended() {
        return run_until([&] { return finished_or_failed(); });
    }

    // Contents are compared for the scene video and m3.mp3, which are fetched by requests of their
    // own. A file that cannot be read counts as empty text and fails the comparison. The archive
    // buffer and the ".part" file must be gone by then.
    void expect_complete(const std::string& res) {
        const std::string media = lobby->story_path() + "/media";
        EXPECT_TRUE(downloads::looks_downloaded(lobby->story_path()));
        EXPECT_EQ(platform::read_text(media + "/Scene/s2_" + res + ".mp4").value_or(""), "video " + res);
        EXPECT_TRUE(platform::file_exists(media + "/Scene/s1.jpg"));
        EXPECT_EQ(platform::read_text(media + "/Media/m3.mp3").value_or(""), "m3 audio");
        EXPECT_FALSE(platform::path_exists(lobby->buffer()));
        EXPECT_FALSE(platform::path_exists(media + "/Scene/s2_" + res + ".mp4.part"));
        EXPECT_EQ(lobby->manager->download_state, Download_State::NONE);
    }

    // Paths in the order the server recorded them since the last clear_records; the list is empty
    // when the records cannot be read.
    std::vector<std::string> request_paths() {
        std::vector<std::string> paths;
        auto requests = server_->requests();
        if (requests.ok())
            for (const auto& r : *requests) paths.push_back(r.path);
        return paths;
    }

    static inline test_support::ContentServer* server_ = nullptr;
    static inline test_support::TempFolder* content_ = nullptr;
    // gtest makes a new fixture object per test, so this client is shared only by the lobbies that
    // one test builds.
    std::shared_ptr<platform::HttpClient> http = platform::make_curl_http_client();
    platform::FreeSpaceProbe free_space = &platform::system_free_space;
    downloads::StoryDownloadDocument document;
    std::unique_ptr<DownloadLobby> lobby;
};

TEST_F(DownloadServerTest, CompleteDownloadInEachResolutionFetchesTheMissingFile) {
    for (const char* res : kResolutions) {
        SCOPED_TRACE(res);
        // Also empties the server's records, so the list compared below holds this resolution's
        // three requests and no earlier ones.
        SetUp();
        choose(res, document);
        ASSERT_TRUE(ended());
        EXPECT_EQ(lobby->gif_starts, 1) << (lobby->info.empty() ? "" : lobby->info.back());
        expect_complete(res);
        // The archive, the scene video into media/Scene, then the missing file.
        EXPECT_EQ(request_paths(),
                  (std::vector<std::string>{"/stories_zip/story_" + std::string(res) + ".zip",
                                            "/videos/s2_" + std::string(res) + ".mp4", "/media/m3.mp3"}));
        // The choice is stored as the label shows it, so 2160 is remembered with its star.
        EXPECT_EQ(lobby->settings->get_string("Resolution for story-a"),
                  std::string(res) + (res == std::string("2160") ? "*" : ""));
    }
}

TEST_F(DownloadServerTest, TheNoVideoArchiveGetsItsVideosFromTheQueue) {
    // This archive holds no video, so the s2_1080.mp4 that expect_complete reads must have come
    // from the queue.
    document.zip_novideos = server_->http_base() + "stories_zip/novideos.zip";
    choose("1080", document);
    ASSERT_TRUE(ended());
    EXPECT_EQ(lobby->gif_starts, 1);
    expect_complete("1080");
    EXPECT_EQ(request_paths().front(), "/stories_zip/novideos.zip");
}

TEST_F(DownloadServerTest, ZipAddressRequestAndTheServerFormOnTheServersPort) {
    ASSERT_TRUE(server_
                    ->route_text("GET", "/story/story-a/zip", 200,
                                 R"({"success":"https:\/\/content.test\/storage\/app\/stories_zip\/story_720.zip"})")
                    .ok());
    ASSERT_TRUE(server_
                    ->route({{"path", "/storage/app/stories_zip/story_720.zip"},
                             {"file", content_->path() + "/stories_zip/story_720.zip"}})
                    .ok());
    lobby->services->host_to_ip = [](std::string_view) -> base::Result<std::string> {
        return std::string("127.0.0.1");
    };
    lobby->manager->url = server_->http_base() + "story/story-a/zip?test_case=true";
    // Queued by hand because no chooser takes part; expect_complete looks for this video.
    lobby->manager->videos_to_download = {server_->http_base() + "videos/s2_720.mp4"};
    lobby->download->Start_Download();
    ASSERT_TRUE(ended());
    EXPECT_EQ(lobby->gif_starts, 1) << (lobby->info.empty() ? "" : lobby->info.back());
    expect_complete("720");
}

// Every failure: an error shown, the state NONE, no media folder, no buffer,
// no ".part" file; and the next download succeeds.
TEST_F(DownloadServerTest, FailuresInEachPhaseLeaveNothing) {
    struct Case {
        const char* name;
        json route;           // added over the content folder; empty: none
        std::string archive;  // the archive's name under stories_zip
        bool disk_full = false;
    };
    const std::string zip = "/stories_zip/story_1080.zip";
    const std::string video = "/videos/s2_1080.mp4";
    const std::string media = "/media/m3.mp3";
    const std::string zip_file = content_->path() + zip;
    // The routes break one phase at a time: the archive, the scene video, then the missing media
    // file. A null json adds no route, so the fault lies in the archive's own contents or in the
    // full disk.
    const Case cases[] = {
        {"archive cut off half-way", {{"path", zip}, {"file", zip_file}, {"close_after_bytes", 100}}, "story_1080.zip"},
        {"archive stalls", {{"path", zip}, {"stall_after_headers_ms", 5000}, {"file", zip_file}}, "story_1080.zip"},
        {"archive 500", {{"path", zip}, {"status", 500}, {"body", "oops"}}, "story_1080.zip"},
        {"archive 404", {{"path", zip}, {"status", 404}, {"body", "gone"}}, "story_1080.zip"},
        {"video cut off",
         {{"path", video}, {"body", std::string(5000, 'v')}, {"close_after_bytes", 10}},
         "story_1080.zip"},
        {"video stalls", {{"path", video}, {"stall_after_headers_ms", 5000}, {"body", "v"}}, "story_1080.zip"},
        {"video 500", {{"path", video}, {"status", 500}, {"body", "oops"}}, "story_1080.zip"},
        {"video 404", {{"path", video}, {"status", 404}, {"body", "gone"}}, "story_1080.zip"},
        {"media cut off",
         {{"path", media}, {"body", std::string(5000, 'm')}, {"close_after_bytes", 10}},
         "story_1080.zip"},
        {"media stalls", {{"path", media}, {"stall_after_headers_ms", 5000}, {"body", "m"}}, "story_1080.zip"},
        {"media 500", {{"path", media}, {"status", 500}, {"body", "oops"}}, "story_1080.zip"},
        {"zip slip", json(), "slip.zip"},
        {"link entry", json(), "link.zip"},
        {"no files", json(), "empty.zip"},
        {"not a zip", json(), "not_a_zip.zip"},
        {"disk full", json(), "story_1080.zip", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigned before SetUp, which passes the probe on to the new extractor.
        free_space = c.disk_full ? platform::FreeSpaceProbe([](const std::string&) {
            return std::optional<platform::FreeSpace>(platform::FreeSpace{4096, 2, 1000, true});
        })
                                 : platform::FreeSpaceProbe(&platform::system_free_space);
        SetUp();
        if (!c.route.is_null()) {
            // Has to come after SetUp, which clears the routes.
            ASSERT_TRUE(server_->route(c.route).ok());
        }
        // Only the archive behind the 1080 button changes, so the cases share one way of choosing.
        document.zip_1080 = server_->http_base() + "stories_zip/" + c.archive;
        choose("1080", document);
        ASSERT_TRUE(ended());
        EXPECT_EQ(lobby->gif_starts, 0);
        ASSERT_FALSE(lobby->info.empty());
        lobby->expect_nothing_left();
        EXPECT_FALSE(platform::path_exists(lobby->story_path() + "/media/Scene/s2_1080.mp4.part"));
        // "../../evil.txt" would land in Users if resolved from the story's media folder, and in
        // Zarn360Data if resolved from the story folder; both places are checked.
        EXPECT_FALSE(platform::path_exists(lobby->data.path() + "/Zarn360Data/Users/evil.txt"));
        EXPECT_FALSE(platform::path_exists(lobby->data.path() + "/Zarn360Data/evil.txt"));
        EXPECT_TRUE(lobby->manager->download_button->active_self());
    }
    // The last case left the full-disk probe in place, and SetUp must see the system's probe
    // again. The client that went through the failures then has to complete a download.
    free_space = &platform::system_free_space;
    SetUp();
    choose("1080", document);
    ASSERT_TRUE(ended());
    expect_complete("1080");
}

// The only missing file answers 404: with nothing else queued that ends the
// phase with the finish (a server without the file cannot be waited for).
TEST_F(DownloadServerTest, MissingMediaFileThatTheServerLacksIsSkipped) {
    // The folder does hold m3.mp3; this route makes the server deny it.
    ASSERT_TRUE(server_->route({{"path", "/media/m3.mp3"}, {"status", 404}, {"body", "<html>404</html>"}}).ok());
    choose("720", document);
    ASSERT_TRUE(ended());
    EXPECT_EQ(lobby->gif_starts, 1);
    // A 404 body never becomes the media file.
    EXPECT_FALSE(platform::path_exists(lobby->story_path() + "/media/Media/m3.mp3"));
    const auto paths = request_paths();
    // Exactly one request: the 404 is not tried again.
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/media/m3.mp3"), 1);
}

TEST_F(DownloadServerTest, CancelDuringEachPhaseThenANewDownloadSucceeds) {
    struct Case {
        const char* name;
        std::string slow_path;  // served slowly, so the cancel lands during it
    };
    const Case cases[] = {{"archive", "/stories_zip/story_1080.zip"},
                          {"video", "/videos/s2_1080.mp4"},
                          {"missing file", "/media/m3.mp3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Pieces of 4 bytes, 200 ms apart, stretch even tiny files: the 10 bytes of "video 1080"
        // take 3 pieces, the 8 bytes of "m3 audio" take 2.
        ASSERT_TRUE(server_
                        ->route({{"path", c.slow_path},
                                 {"file", content_->path() + c.slow_path},
                                 {"piece_bytes", 4},
                                 {"piece_delay_ms", 200}})
                        .ok());
        choose("1080", document);
        // The server has recorded the request and the download holds a client, so the cancel meets
        // a transfer that has begun.
        ASSERT_TRUE(run_until([&] {
            auto paths = request_paths();
            return std::find(paths.begin(), paths.end(), c.slow_path) != paths.end() && lobby->download->client;
        }));
        lobby->frames(2);
        lobby->manager->Cancel_Downloading();
        // Gives the cancel some frames to take effect before the disk is checked.
        lobby->frames(15);
        lobby->expect_nothing_left();
        // This drops the folder route together with the slow one, so the folder route is put back
        // for the next download.
        ASSERT_TRUE(server_->clear_routes().ok());
        ASSERT_TRUE(server_->route({{"path", "/"}, {"match", "prefix"}, {"dir", content_->path()}}).ok());
        // A message left from the cancelled download would count towards a failure in
        // finished_or_failed and could end the next wait too early.
        lobby->info.clear();
        choose("1080", document);
        ASSERT_TRUE(ended());
        expect_complete("1080");
    }
}

}  // namespace
