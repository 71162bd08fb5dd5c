// The download session on the fake HTTP client and the fake extractor, with
// a stepped clock: zip-address replies, address forming, progress, failure
// texts, the phases in order, the cancel matrix and one download at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "download_fixture.h"
#include "lobby/start_up_sweep.h"
#include "platform/files/file_system.h"
#include "support/temp_folder.h"
#include "platform/archive/fake_archive_extractor.h"
#include "platform/http/fake_http_client.h"

namespace {

using downloads_test::DownloadLobby;
using downloads_test::kStory;

// These addresses double as keys: SetUp gives each one a route, and tests put the same strings
// into hold or compare them with the requests sent.
constexpr const char* kArchive = "http://content.test/storage/a1.zip";
constexpr const char* kVideo1 = "http://content.test/videos/v1_1080.mp4";
constexpr const char* kVideo2 = "http://content.test/videos/v2_1080.mp4";

// Every request goes through the responder, which looks the address up in hold first and in routes
// second, so a test steers the server by editing these two. Time moves when a test calls frames or
// run_until. Tables of cases call SetUp again for each row to start on a new lobby.
class DownloadSessionTest : public ::testing::Test {
protected:
    // Also called directly by tests, so it must leave nothing of the previous case in the client,
    // hold or the lobby. It does not replace the extractor and does not clear routes: a test that
    // changes either must expect the change to survive the next call.
    void SetUp() override {
        http = std::make_shared<platform::FakeHttpClient>();
        hold.clear();
        lobby.reset();
        // Captures the fixture, not copies of its maps, so edits to hold and routes made after
        // SetUp still count for later requests. A held address gets no reply at all and its
        // request stays open; an address without a route gets a 404 rather than a hang.
        http->responder = [this](const platform::HttpRequest& request) -> std::optional<platform::FakeReply> {
            if (hold.count(request.url)) return std::nullopt;
            auto found = routes.find(request.url);
            if (found == routes.end()) return platform::FakeReply{404, "not here", {}};
            return found->second;
        };
        routes[kArchive] = {200, "zip bytes", {}};
        routes[kVideo1] = {200, "v1", {}};
        routes[kVideo2] = {200, "v2", {}};
        for (const char* m : {"m1.jpg", "m2.png", "m3.mp3"})
            routes[std::string("http://content.test/media/") + m] = {200, m, {}};
        // The order matters: the whole-road test expects the requests in just this order.
        document.media_download_urls = {"http://content.test/media/m1.jpg", "http://content.test/media/m2.png",
                                        "http://content.test/media/m3.mp3"};
        lobby = std::make_unique<DownloadLobby>(http, extractor);
        lobby->open_preview(kStory, document);
    }

    // Starts a direct download of the archive with the two videos queued.
    void start_direct(bool with_videos = true) {
        // Works on whichever story's preview is open, which is how the tests start story-b with
        // the same helper. The direct flag skips the zip-address request, so the archive is
        // request 0 on a new client.
        lobby->manager->url = kArchive;
        lobby->manager->direct_url_download = true;
        // Cleared first so that a start without videos does not inherit the queue of an earlier
        // one.
        lobby->manager->videos_to_download.clear();
        if (with_videos) lobby->manager->videos_to_download = {kVideo1, kVideo2};
        lobby->download->Start_Download();
    }

    // Frames of 0.1 s; the extraction worker is a real thread, so each frame
    // also gives it a moment.
    bool run_until(const std::function<bool()>& done, int max_frames = 3000) {
        // The condition is tested before each frame, so one that already holds advances nothing.
        // The default limit is 3000 frames, which is 300 s on the stepped clock and at least 3 s
        // of real time for the worker.
        for (int i = 0; i < max_frames && !done(); ++i) {
            lobby->frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A timeout reports every text shown so far plus the state and status, as the caller's
        // ASSERT_TRUE alone would not tell where the download stopped. The condition runs again
        // here and in the return, so it must have no side effects.
        if (!done()) {
            for (const auto& text : lobby->info) ADD_FAILURE() << "shown: " << text;
            ADD_FAILURE() << "state " << static_cast<int>(lobby->manager->download_state) << " status "
                          << lobby->status->text;
        }
        return done();
    }

    // A request with a target path is a file download; the zip-address request has none and is
    // left out. Sending order and repeats are kept, so a file asked for twice appears twice.
    std::vector<std::string> downloads_sent() const {
        std::vector<std::string> urls;
        for (const auto& sent : http->sent())
            if (!sent.target.empty()) urls.push_back(sent.request.url);
        return urls;
    }
    // True as soon as the request has gone out, answered or not, which lets tests wait for a held
    // address.
    bool sent(const std::string& url) const {
        auto urls = downloads_sent();
        return std::find(urls.begin(), urls.end(), url) != urls.end();
    }

    std::shared_ptr<platform::FakeHttpClient> http = std::make_shared<platform::FakeHttpClient>();
    // Passed to the lobby when SetUp builds it. A test that wants another extractor has to assign
    // it here and then call SetUp again; assigning alone leaves the lobby with the old one.
    std::shared_ptr<platform::FakeArchiveExtractor> extractor = std::make_shared<platform::FakeArchiveExtractor>();
    std::map<std::string, platform::FakeReply> routes;
    std::set<std::string> hold;  // addresses left unanswered
    downloads::StoryDownloadDocument document;
    // Declared last and therefore destroyed first, while the client, the extractor and the maps
    // read by the responder still exist.
    std::unique_ptr<DownloadLobby> lobby;
};

TEST_F(DownloadSessionTest, ZipAddressRepliesAndTheArchiveAddressFormedFromThem) {
    struct Case {
        const char* name;
        long status;
        std::string body;
        std::string info;     // the shown text's start; empty: nothing shown
        std::string archive;  // the archive request expected; empty: none
    };
    const std::string zip_url = "http://content.test:8080/story/story-a/zip?test_case=true";
    const Case cases[] = {
        {"success", 200, R"({"success":"https:\/\/content.test\/storage\/app\/stories_zip\/a1.zip"})", "",
         "http://10.0.0.5:8080/storage/app/stories_zip/a1.zip"},
        {"failed id", 200, R"({"success":"https:\/\/content.test\/storage\/app\/stories_zip\/failed"})",
         "Story Data Corrupted: (failed)", ""},
        {"shorter than the head", 200, R"({"ok":1})", "Server error: 499reply too short", ""},
        {"500", 500, "boom", "Server error: 500", ""},
        {"503", 503, "busy", "Server error: 499", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new client for each row, so that index 0 below is this row's request and the shown
        // texts are this row's too.
        SetUp();
        // Replaces the previous row's reply, which SetUp leaves in routes.
        routes[zip_url] = {c.status, c.body, {}};
        lobby->download->Start_Download();
        EXPECT_EQ(lobby->manager->download_state, Download_State::DOWNLOADING_URL);
        // Holding the archive keeps the success row in DOWNLOADING for the checks below; with an
        // answer it could move on within the three frames.
        hold.insert(c.archive);
        lobby->frames(3);
        ASSERT_GE(http->sent().size(), 1u);
        EXPECT_EQ(http->sent()[0].request.url, zip_url);
        if (c.info.empty()) {
            EXPECT_TRUE(lobby->info.empty()) << lobby->info.front();
        } else {
            ASSERT_FALSE(lobby->info.empty());
            // Searching backwards from position 0 can match only at the very start, so this is a
            // prefix test: the shown text may go on after the expected part.
            EXPECT_EQ(lobby->info.back().rfind(c.info, 0), 0u) << lobby->info.back();
        }
        if (c.archive.empty()) {
            EXPECT_TRUE(downloads_sent().empty());
            EXPECT_EQ(lobby->manager->download_state, Download_State::NONE);
        } else {
            EXPECT_EQ(downloads_sent(), std::vector<std::string>{c.archive});
            EXPECT_EQ(lobby->manager->download_state, Download_State::DOWNLOADING);
            // The archive goes to the buffer file, not into the story's folder.
            EXPECT_EQ(http->sent().back().target.string(), lobby->buffer());
            EXPECT_EQ(http->sent().back().request.certificate_handler, nullptr);  // file downloads carry no hook
        }
        hold.clear();
    }
}

TEST_F(DownloadSessionTest, ServerFormKeepsThePortAndBracketsAnIpv6Address) {
    // An IPv6 address contains colons itself, so without brackets its end could not be told from
    // the port: ::1 with port 8080 must become [::1]:8080.
    lobby->services->host_to_ip = [](std::string_view) -> base::Result<std::string> { return std::string("::1"); };
    EXPECT_EQ(lobby->download->Server_Form_Address("a.zip").value(), "http://[::1]:8080/storage/app/stories_zip/a.zip");
    // The port comes from the current domain. This one has none, so none appears in the result,
    // and the https scheme and trailing slash do not carry over either.
    lobby->services->current_domain = [] { return std::string("https://content.test/"); };
    EXPECT_EQ(lobby->download->Server_Form_Address("a.zip").value(), "http://[::1]/storage/app/stories_zip/a.zip");
    // A failed name look-up is shown and ends the download.
    lobby->services->host_to_ip = [](std::string_view) -> base::Result<std::string> {
        return base::make_error(base::ErrorKind::Network, "cannot resolve host");
    };
    lobby->manager->url = "a1.zip";  // direct without "http": the server form from its tail
    lobby->manager->direct_url_download = true;
    lobby->download->Start_Download();
    ASSERT_FALSE(lobby->info.empty());
    EXPECT_EQ(lobby->info.back(), "cannot resolve host");
    lobby->expect_nothing_left();
}

TEST_F(DownloadSessionTest, OfflineStartSendsNothingAndGoingOfflineEndsInConnectionLost) {
    // Offline before the start: no request may go out, and the state has to stay NONE so that the
    // later start is accepted.
    lobby->online = false;
    lobby->download->Start_Download();
    EXPECT_TRUE(http->sent().empty());
    EXPECT_EQ(lobby->manager->download_state, Download_State::NONE);

    lobby->online = true;
    // The unanswered zip-address request keeps the download pending while the connection drops, so
    // its end can come from the connection check and not from a reply.
    hold.insert("http://content.test:8080/story/story-a/zip?test_case=true");
    lobby->download->Start_Download();
    lobby->online = false;
    // Half a second is enough for the warning and for the time-out check to be scheduled, but the
    // download has not been given up yet.
    lobby->frames(5);
    EXPECT_EQ(lobby->info.back(), "Week Internet Connection!");
    EXPECT_TRUE(lobby->download->is_invoking("Connection_Timeout_Check"));
    lobby->frames(200);  // 20 s
    // Searched for in the whole list because it need not be the last text shown.
    EXPECT_NE(std::find(lobby->info.begin(), lobby->info.end(), "Connection Lost!"), lobby->info.end());
    EXPECT_EQ(lobby->manager->download_state, Download_State::NONE);
}

TEST_F(DownloadSessionTest, ProgressInSixtyFourBitsAndZeroForAnUnknownTotal) {
    // The percentage is cut, not rounded: 12.5 of 80 million is 15.625 %, giving 15.
    EXPECT_EQ(MediaDownload::percent_of(12'500'000, 80'000'000), 15u);
    EXPECT_EQ(MediaDownload::percent_of(90'000'000, 100'000'000), 90u);  // above 2^31 / 100
    // Here the total itself no longer fits in 32 bits, so both the arguments and the product need
    // 64.
    EXPECT_EQ(MediaDownload::percent_of(4'000'000'000, 5'000'000'000), 80u);
    // A total of zero must give 0 and not reach the division.
    EXPECT_EQ(MediaDownload::percent_of(5, 0), 0u);

    hold.insert(kArchive);
    start_direct();
    lobby->frames(1);
    http->set_progress(0, {12'500'000, 80'000'000});
    lobby->frames(1);
    // A megabyte is 1,000,000 bytes here and fractions are cut: 12,500,000 shows as 12MB. With
    // 1,048,576 bytes the text would read 11MB / 76MB.
    EXPECT_EQ(lobby->progress->text, "12MB / 80MB(15%)");
    // The bar follows the whole percentage: 0.15, not the exact 0.15625, which the tolerance would
    // reject.
    EXPECT_NEAR(lobby->fill->fill_amount(), 0.15f, 1e-4f);
    // A missing length is shown as a total of 0, hence 0 % although bytes have arrived.
    http->set_progress(0, {5'000'000, std::nullopt});  // chunked: no length
    lobby->frames(1);
    EXPECT_EQ(lobby->progress->text, "5MB / 0MB(0%)");
}

TEST_F(DownloadSessionTest, EveryArchiveTransferFailureIsShownAndEndsTheDownload) {
    struct Case {
        const char* name;
        // Ends request 0, the archive transfer, in this row's way. A 404 has its own text; a 500
        // is reported in the same form as a transport error.
        std::function<void(platform::FakeHttpClient&)> end;
        std::string info;
    };
    const Case cases[] = {
        {"cut off half-way",
         [](platform::FakeHttpClient& h) {
             h.fail(0, base::make_error(base::ErrorKind::Network, "transfer cut off after 10 bytes"));
         },
         "Download failed: transfer cut off after 10 bytes"},
        {"stalled",
         [](platform::FakeHttpClient& h) { h.fail(0, base::make_error(base::ErrorKind::Timeout, "timed out")); },
         "Download failed: timed out"},
        {"500",
         [](platform::FakeHttpClient& h) {
             h.reply(0, {500, "oops", {}});
         },
         "Download failed: HTTP 500"},
        {"404",
         [](platform::FakeHttpClient& h) {
             h.reply(0, {404, "gone", {}});
         },
         "Server Error: 404"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Held so that the transfer is still open when the row ends it; the frame after the start
        // lets the request go out first.
        hold.insert(kArchive);
        start_direct();
        lobby->frames(1);
        c.end(*http);
        // Three seconds, longer than the 2 s wait before extraction, so an extraction started by
        // mistake would show up in the call count.
        lobby->frames(30);
        ASSERT_FALSE(lobby->info.empty());
        EXPECT_EQ(lobby->info.back().rfind(c.info, 0), 0u) << lobby->info.back();
        EXPECT_EQ(extractor->extract_calls(), 0);
        lobby->expect_nothing_left();
        hold.clear();
    }
}

TEST_F(DownloadSessionTest, AddressesFromStoriesMustBeWebAddresses) {
    // The first address begins with "http" but is no web address, so a check of those four letters
    // would let it through. The second is well formed but its file name is the server's sign for a
    // failed archive.
    for (const char* address : {"http.evil:/a.zip", "https://content.test/failed.zip"}) {
        SCOPED_TRACE(address);
        SetUp();
        lobby->manager->url = address;
        lobby->manager->direct_url_download = true;
        lobby->download->Start_Download();
        EXPECT_TRUE(downloads_sent().empty());
        ASSERT_FALSE(lobby->info.empty());
        // Either text will do: the test does not fix which address gets which.
        EXPECT_TRUE(lobby->info.back() == "Server Error: 404" || lobby->info.back() == "Error: 505")
            << lobby->info.back();
        lobby->expect_nothing_left();
    }
}

TEST_F(DownloadSessionTest, WholeRoadInOrderAndOnlyTheFinishMakesItLookDownloaded) {
    routes["http://content.test/media/m2.png"] = {404, "gone", {}};
    start_direct();
    // A rise of gif_starts serves throughout these tests as the sign that a download has run to
    // its end.
    ASSERT_TRUE(run_until([&] { return lobby->gif_starts > 0; }));
    // The 404 on the second of three: the third is still fetched, the check
    // after the queue asks once more, and the second 404 ends the phase.
    EXPECT_EQ(downloads_sent(),
              (std::vector<std::string>{kArchive, kVideo1, kVideo2, "http://content.test/media/m1.jpg",
                                        "http://content.test/media/m2.png", "http://content.test/media/m3.mp3",
                                        "http://content.test/media/m2.png"}));
    // Request 1 is the first video, after the archive. It is stored in media/Scene under the last
    // part of its address.
    EXPECT_EQ(http->sent()[1].target.string(), lobby->story_path() + "/media/Scene/v1_1080.mp4");
    EXPECT_TRUE(downloads::looks_downloaded(lobby->story_path()));
    EXPECT_FALSE(platform::path_exists(lobby->buffer()));
    EXPECT_EQ(std::count(lobby->actions.begin(), lobby->actions.end(), "STORY_DOWNLOADED story-a"), 1);
    EXPECT_EQ(lobby->manager->download_state, Download_State::NONE);
    EXPECT_TRUE(lobby->manager->play_button->active_self());
    EXPECT_TRUE(lobby->manager->currently_downloading_story_guid.empty());
    // With videos queued the extraction's end shows no "Story Downloaded!".
    EXPECT_EQ(std::count(lobby->info.begin(), lobby->info.end(), "Story Downloaded!"), 0);
}

TEST_F(DownloadSessionTest, MidwayTheStoryDoesNotLookDownloaded) {
    hold.insert(kVideo2);
    start_direct();
    // Once the second video is requested, the archive has been extracted and the first video
    // fetched, yet the media phase has not begun. The hold freezes the download there.
    ASSERT_TRUE(run_until([&] { return sent(kVideo2); }));
    EXPECT_TRUE(platform::directory_exists(lobby->story_path() + "/media"));
    // The media folder alone must not count as a finished story, or a half download would be
    // offered for playing.
    EXPECT_FALSE(downloads::looks_downloaded(lobby->story_path()));
    // A restart here (killed viewer) removes the half story.
    EXPECT_EQ(downloads::remove_unfinished_downloads(*lobby->services->data_folder), 1);
    EXPECT_FALSE(platform::path_exists(lobby->story_path() + "/media"));
}

TEST_F(DownloadSessionTest, PhaseFiveFetchesTheDownloadingStorysOwnFiles) {
    hold.insert(kArchive);
    start_direct(false);
    lobby->frames(1);
    downloads::StoryDownloadDocument other;
    // An address found in story-b's list alone, so any request for it proves that the open
    // preview's document was used in place of the downloading story's.
    other.media_download_urls = {"http://content.test/media/b-only.jpg"};
    (void)platform::create_directories(lobby->story_path("story-b"));
    lobby->open_preview("story-b", other);
    EXPECT_TRUE(lobby->manager->downloading_another_story_label->active_self());
    EXPECT_FALSE(lobby->manager->download_button->active_self());
    hold.clear();
    // The open archive request is answered by hand while story-b is still the open preview, so
    // everything after the transfer runs with the wrong story on screen.
    http->reply(0, routes[kArchive]);
    ASSERT_TRUE(run_until([&] { return lobby->gif_starts > 0; }));
    EXPECT_FALSE(sent("http://content.test/media/b-only.jpg"));
    EXPECT_TRUE(sent("http://content.test/media/m3.mp3"));
    EXPECT_TRUE(platform::file_exists(lobby->story_path() + "/media/Media/m3.mp3"));
    EXPECT_FALSE(platform::path_exists(lobby->story_path("story-b") + "/media"));
}

TEST_F(DownloadSessionTest, ReopeningTheDownloadingStoryShowsItsProgressAgain) {
    hold.insert(kArchive);
    start_direct(false);
    lobby->frames(1);
    (void)platform::create_directories(lobby->story_path("story-b"));
    lobby->open_preview("story-b", {});
    // Cancel belongs to the story being downloaded, so it is hidden while another preview is open
    // and has to return on reopening.
    EXPECT_FALSE(lobby->manager->cancel_download_button->active_self());
    lobby->open_preview(kStory, document);
    EXPECT_TRUE(lobby->manager->downloading_story_opened);
    EXPECT_TRUE(lobby->manager->cancel_download_button->active_self());
    EXPECT_TRUE(lobby->manager->downloading_panel->active_self());
    EXPECT_FALSE(lobby->manager->downloading_another_story_label->active_self());
}

TEST_F(DownloadSessionTest, WithoutVideosTheExtractionEndTellsAndAnUpdateIsRecordedAsOne) {
    // SetUp opened the preview with three media files; it is opened again with an empty list so
    // that nothing is left to fetch after the extraction.
    document.media_download_urls.clear();
    lobby->open_preview(kStory, document);
    start_direct(false);
    ASSERT_TRUE(run_until([&] { return lobby->gif_starts > 0; }));
    EXPECT_EQ(std::count(lobby->info.begin(), lobby->info.end(), "Story Downloaded!"), 1);
    EXPECT_EQ(lobby->actions, std::vector<std::string>{"STORY_DOWNLOADED story-a"});

    // Cleared so that the comparison below sees the update's action alone.
    lobby->actions.clear();
    lobby->manager->url = kArchive;
    lobby->manager->direct_url_download = true;
    lobby->download->Start_Update_Download(kStory);
    EXPECT_TRUE(lobby->manager->updating_story);
    // The counter goes on from the first download, so the second end is the step from 1 to 2.
    ASSERT_TRUE(run_until([&] { return lobby->gif_starts > 1; }));
    EXPECT_EQ(lobby->actions, std::vector<std::string>{"STORY_UPDATED story-a"});
    // Must be reset at the end, or the next plain download would still be marked as an update.
    EXPECT_FALSE(lobby->manager->updating_story);
}

// Each extraction has its own state: story A's worker, cancelled while it
// runs, cannot finish story B's extraction, which ends only on its own result.
TEST_F(DownloadSessionTest, ACancelledExtractionCannotFinishTheNextOne) {
    // The gate holds the worker inside the extraction, so the cancel is certain to meet a running
    // one.
    extractor->set_gated(true);
    start_direct(false);
    ASSERT_TRUE(run_until([&] { return extractor->running(); }));
    // Lets the first story's worker get one file further, so that progress or state carried over
    // would be visible in the second story's bar.
    extractor->release_files(1);
    lobby->manager->Cancel_Downloading();
    EXPECT_EQ(lobby->actions, std::vector<std::string>{"DELETE_STORY story-a"});

    (void)platform::create_directories(lobby->story_path("story-b"));
    lobby->open_preview("story-b", {});
    start_direct(false);
    ASSERT_TRUE(run_until([&] { return extractor->running(); }));
    EXPECT_EQ(lobby->progress->text, "0%");  // a fresh bar
    lobby->frames(60);                       // well past the 3 s completion delay
    EXPECT_EQ(lobby->manager->download_state, Download_State::EXTRACTING);
    EXPECT_EQ(lobby->gif_starts, 0);
    // Opening the gate gives story-b's worker its own result, and that is what may finish the
    // download.
    extractor->set_gated(false);
    ASSERT_TRUE(run_until([&] { return lobby->gif_starts > 0; }));
    EXPECT_TRUE(downloads::looks_downloaded(lobby->story_path("story-b")));
    EXPECT_FALSE(platform::path_exists(lobby->story_path() + "/media"));
}

// The arrived archive is held from its arrival until its extraction ends, so
// a second viewer starting meanwhile leaves it; a finished or cancelled
// extraction lets it go with the file.
TEST_F(DownloadSessionTest, TheArrivedArchiveIsHeldUntilItsExtractionEnds) {
    test_support::TempFolder settings;
    // Both rounds share one lobby, and gif_starts is not reset between them. The finished round
    // has to come first: after it the counter is above 0, and waiting for that again would return
    // at once.
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "finished");
        extractor->set_gated(true);
        start_direct(false);
        ASSERT_TRUE(run_until([&] { return extractor->running(); }));
        EXPECT_TRUE(platform::file_lock_held(lobby->buffer()));
        // Plays the second viewer's start-up sweep over the same data folder; the lock on the
        // archive is what makes it pass the file by.
        downloads::remove_killed_run_leftovers(*lobby->services->data_folder, settings.path());
        EXPECT_TRUE(platform::file_exists(lobby->buffer()));
        if (cancelled) {
            lobby->manager->Cancel_Downloading();
        } else {
            extractor->set_gated(false);
            ASSERT_TRUE(run_until([&] { return lobby->gif_starts > 0; }));
        }
        EXPECT_FALSE(platform::path_exists(lobby->buffer()));
        // A new archive under the same name is not held by the old download.
        std::ofstream(lobby->buffer()) << "another archive";
        EXPECT_FALSE(platform::file_lock_held(lobby->buffer()));
        // Removes the stand-alone file so that the next round's transfer starts without one at the
        // buffer path.
        ASSERT_TRUE(lobby->services->data_folder->delete_file(lobby->buffer()).ok());
    }
}

TEST_F(DownloadSessionTest, ASecondStartWhileOneRunsIsRefused) {
    hold.insert(kArchive);
    start_direct();
    lobby->frames(1);
    const auto before = http->sent().size();
    // A different address, so a second download would be noticed as a further request.
    lobby->manager->url = kVideo1;
    lobby->manager->direct_url_download = true;
    lobby->download->Start_Download();
    lobby->frames(1);
    EXPECT_EQ(http->sent().size(), before);
    EXPECT_EQ(lobby->manager->download_state, Download_State::DOWNLOADING);
}

TEST_F(DownloadSessionTest, ExtractionFailuresAreShownAndLeaveNothing) {
    // Two rows fail in the extraction itself, one in counting the files, and one counts zero
    // files: an archive without files is a failure too, not an empty success.
    struct Case {
        const char* name;
        std::function<void(platform::FakeArchiveExtractor&)> set_up;
    };
    const Case cases[] = {
        {"damaged",
         [](platform::FakeArchiveExtractor& e) {
             e.set_result(base::make_error(base::ErrorKind::Malformed, "bad checksum"));
         }},
        {"disk full",
         [](platform::FakeArchiveExtractor& e) {
             e.set_result(base::make_error(base::ErrorKind::Io, "No space left on device"));
         }},
        {"no files", [](platform::FakeArchiveExtractor& e) { e.set_file_count(0); }},
        {"unreadable",
         [](platform::FakeArchiveExtractor& e) {
             e.set_count_error(base::make_error(base::ErrorKind::Malformed, "not a zip archive"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaced and prepared before SetUp, because the lobby is built there with whatever
        // extractor the fixture holds.
        extractor = std::make_shared<platform::FakeArchiveExtractor>();
        c.set_up(*extractor);
        SetUp();
        start_direct();
        ASSERT_TRUE(run_until([&] { return !lobby->info.empty(); }));
        EXPECT_EQ(lobby->info.back().rfind("Extraction failed: ", 0), 0u) << lobby->info.back();
        EXPECT_FALSE(lobby->extraction->worker_running());
        // Both videos are queued, so this shows that a failed extraction stops the phases after
        // it.
        EXPECT_FALSE(sent(kVideo1));
        EXPECT_TRUE(lobby->manager->download_button->active_self());
        lobby->expect_nothing_left();
    }
}

// Cancel in every phase: nothing that looks downloaded remains, and a new
// download right after the cancel completes.
TEST_F(DownloadSessionTest, CancelMatrix) {
    struct Case {
        const char* name;
        bool direct;
        const char* held;  // the address left unanswered, or null
        bool gated;        // extraction waits
        // Set where the extraction has at least begun, so files may be in the story's folder: the
        // cancel must then record one DELETE_STORY. Before that point there is no story to delete
        // and none may be recorded.
        bool after_extraction;
    };
    const Case cases[] = {
        {"zip-address request", false, "http://content.test:8080/story/story-a/zip?test_case=true", false, false},
        {"archive transfer", true, kArchive, false, false},
        {"2 s before extraction", true, nullptr, false, false},
        {"extraction", true, nullptr, true, true},
        {"first of two videos", true, kVideo1, false, true},
        {"last video", true, kVideo2, false, true},
        {"phase 5", true, "http://content.test/media/m2.png", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        extractor = std::make_shared<platform::FakeArchiveExtractor>();
        extractor->set_gated(c.gated);
        SetUp();
        if (c.held) hold.insert(c.held);
        if (c.direct) {
            start_direct();
        } else {
            lobby->download->Start_Download();
        }
        if (c.gated) {
            ASSERT_TRUE(run_until([&] { return extractor->running(); }));
        } else if (c.held) {
            // Looks through all requests instead of using sent(), which skips those without a
            // target and would never see the zip-address request.
            ASSERT_TRUE(run_until([&] {
                for (const auto& s : http->sent())
                    if (s.request.url == c.held) return true;
                return false;
            }));
        } else {
            // This status is already shown during the wait before the worker starts, which is the
            // moment this row cancels in.
            ASSERT_TRUE(run_until([&] { return lobby->status->text == "Extracting"; }));
        }
        lobby->manager->Cancel_Downloading();
        EXPECT_FALSE(extractor->running());  // stopped and joined before anything was deleted
        // Another 1.5 s, so that a delayed step the cancel failed to stop could still leave
        // something behind and be caught.
        lobby->frames(15);
        lobby->expect_nothing_left();
        EXPECT_EQ(std::count(lobby->actions.begin(), lobby->actions.end(), "DELETE_STORY story-a"),
                  c.after_extraction ? 1 : 0);
        EXPECT_EQ(lobby->gif_starts, 0);

        // Hold and gate are lifted but the lobby stays the same: the new download has to work with
        // the state the cancel left. As gif_starts was just found to be 0, its rise belongs to
        // this download.
        hold.clear();
        extractor->set_gated(false);
        start_direct();
        ASSERT_TRUE(run_until([&] { return lobby->gif_starts > 0; }));
        EXPECT_TRUE(downloads::looks_downloaded(lobby->story_path()));
    }
}

}  // namespace
