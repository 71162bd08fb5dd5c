// Story updates on the fake HTTP client with a stepped clock: the check, the
// update road, its failure roads, the guards, the shared state and gaze.
#include <gtest/gtest.h>

#include "update_fixture.h"

namespace update_test {
namespace {

// Text no longer than the header gives an empty rest, not an error. The "short reply" and "empty
// reply" rows further down show that such a rest is not offered as a change.
TEST(WithoutHeader, DropsAtMost131Characters) {
    EXPECT_EQ(story_update::without_header(""), "");
    EXPECT_EQ(story_update::without_header("short"), "");
    EXPECT_EQ(story_update::without_header(std::string(131, 'a') + "tail"), "tail");
    // Characters, not bytes: 131 two-byte characters, then the tail.
    std::string wide;
    // In UTF-8 this letter takes two bytes, so the text is 262 bytes plus 4. Dropping 131 bytes
    // would leave 135 bytes starting in the middle of a letter.
    for (int i = 0; i < 131; ++i) wide += "é";
    EXPECT_EQ(story_update::without_header(wide + "tail"), "tail");
}

// The comparison of stories rests on this layout: an export date inside the dropped part cannot
// count as a change, while a title after it can.
TEST_F(UpdateFixture, TheExportDateSitsInsideTheDroppedHeader) {
    const std::string d = document("A");
    // The date text is 19 characters long, so the sum is the position just past its end, and the
    // whole date has to lie within the header.
    EXPECT_LT(d.find("2026-12-01T10:00:00") + 19, story_update::kHeaderCharacters);
    EXPECT_GT(d.find("<title>"), story_update::kHeaderCharacters);
}

// One server reply and what a check must make of it. `what` labels the failure messages.
struct CheckCase {
    const char* what;
    long status;
    std::string body;
    // False removes the media folder while Story.xml stays, which is how a story that is known but
    // not downloaded looks.
    bool media;
    bool offered;
    bool button_shown;  // only when set_shown(update_button) is expected
    // Tells a control that was explicitly hidden from one the check never set. When this is false,
    // button_shown is not looked at.
    bool button_touched;
};

// UpdateFixture is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class UpdateCheckTable : public UpdateFixture, public ::testing::WithParamInterface<CheckCase> {};

// Runs once for each row below, with a fresh fixture each time, so no offer or recorded layout
// carries over between rows.
TEST_P(UpdateCheckTable, OffersAnUpdateOnlyForAChangedStoryDocument) {
    const CheckCase c = GetParam();
    downloaded_story("s1", document("Old title"));
    // The helper always leaves a media folder, so rows for a story not downloaded take it away
    // again before the check.
    if (!c.media) fs::remove_all(folder() + "/media");
    // Set to true first, so that the false expected later must come from the check and not from
    // the map's default.
    session->shown[Control::checking_for_update] = true;
    EXPECT_EQ(check({c.status, c.body, {}}), c.offered) << c.what;
    EXPECT_EQ(session->state, story_update::kNone) << c.what;
    EXPECT_FALSE(session->shown[Control::checking_for_update]) << c.what;
    ASSERT_FALSE(session->layouts.empty()) << c.what;
    EXPECT_EQ(session->layouts.back(), c.media) << c.what;
    // Uses count() because operator[] would insert an entry and make an untouched control look
    // touched. For the same reason the value is read only after this line.
    EXPECT_EQ(session->shown.count(Control::update_button) == 1, c.button_touched) << c.what;
    if (c.button_touched) {
        EXPECT_EQ(session->shown[Control::update_button], c.button_shown) << c.what;
    }
    // A downloaded story is never touched by a check; a story that is not
    // downloaded keeps the server's changed document instead of its old copy.
    const bool fresh = !c.media && c.status == 200 && c.body != document("Old title");
    // Take "changed, not downloaded": no media, status 200 and another title make `fresh` true, so
    // the new document is on disk and s1 is adopted. With status 500 `fresh` is false and the old
    // copy has to stay.
    EXPECT_EQ(read(folder() + "/Story.xml"), fresh ? c.body : document("Old title")) << c.what;
    EXPECT_EQ(session->adopted, fresh ? std::vector<std::string>{"s1"} : std::vector<std::string>{}) << c.what;
}

// The error pages are padded to outlast the header: 25 + 200 + 14 = 239 characters leave 108 after
// the drop. That rest differs from the stored story, so only the status can keep it from being
// offered.
INSTANTIATE_TEST_SUITE_P(
    Replies, UpdateCheckTable,
    ::testing::Values(CheckCase{"identical", 200, document("Old title"), true, false, false, true},
                      CheckCase{"only the date differs", 200, document("Old title", "2026-12-27T09:30:00"), true, false,
                                false, true},
                      CheckCase{"title changed", 200, document("New title"), true, true, true, true},
                      CheckCase{"changed, not downloaded", 200, document("New title"), false, false, false, false},
                      CheckCase{"unchanged, not downloaded", 200, document("Old title"), false, false, false, true},
                      CheckCase{"error page, not downloaded", 500,
                                "<html><body>Server Error " + std::string(200, '.') + "</body></html>", false, false,
                                false, true},
                      CheckCase{"error page", 500, "<html><body>Server Error " + std::string(200, '.') + "</body></html>",
                                true, false, false, true},
                      CheckCase{"short reply", 200, "<export/>", true, false, false, true},
                      CheckCase{"empty reply", 200, "", true, false, false, true}));

// Offline the skipped check lays out the preview by its folder; while a
// download runs (in a phase, or between phases where the state reads idle)
// the download owns the controls and the check leaves them alone.
TEST_F(UpdateFixture, CheckIsSkippedOfflineOrBusyAndStillEndsTheIndicator) {
    downloaded_story("s1", document("Old title"));
    // One situation in which no check may be sent, with the layouts it should still cause. The
    // media folder exists, so the offline round expects the downloaded layout, true.
    struct Round {
        bool online;
        int state;
        bool running;
        std::vector<bool> layouts;
    };
    // The last round has the state at kNone with a download running, so a guard that looked at the
    // state alone would let the check through.
    for (const Round& r : {Round{false, story_update::kNone, false, {true}},
                           Round{true, story_update::kDownloading, true, {}},
                           Round{true, story_update::kNone, true, {}}}) {
        online = r.online;
        session->state = r.state;
        session->running = r.running;
        // The session is shared by the rounds, so the indicator is switched on again and the
        // layouts are emptied each time. The list of sent requests is not reset: it must stay
        // empty across all three.
        session->shown[Control::checking_for_update] = true;
        session->layouts.clear();
        update->Check_For_Avaiable_Update();
        run(0.3f);
        EXPECT_TRUE(http->sent().empty());
        EXPECT_FALSE(session->shown[Control::checking_for_update]);
        EXPECT_EQ(session->layouts, r.layouts);
    }
}

TEST_F(UpdateFixture, UpdateReplacesTheStoryFetchesTheThumbnailAndStartsTheDownload) {
    downloaded_story("s1", document("Old title"));
    // This URL has to be the one the fixture's document names as its thumbnail. The route is in
    // place before the update starts, so the second fetch is answered as well.
    routes["https://content.test/thumbs/s1.jpg"] = {200, "new-thumb-bytes", {}};
    ASSERT_TRUE(check({200, document("New title"), {}}));
    update->Update_Story();
    // These expectations stand before any frame is run: the update has to claim the session and
    // hide the controls within the call itself, not on a later frame.
    EXPECT_EQ(session->downloading, "s1");
    EXPECT_EQ(session->downloading_path, folder());
    EXPECT_EQ(session->status, "Downloading");
    EXPECT_FALSE(session->shown[Control::play_button]);
    EXPECT_FALSE(session->shown[Control::download_button]);
    run(0.5f);

    EXPECT_EQ(read(folder() + "/Story.xml"), document("New title"));
    EXPECT_EQ(read(folder() + "/thumb.jpg"), "new-thumb-bytes");
    EXPECT_FALSE(fs::exists(folder() + "/media"));  // emptied for the new download
    // The rebuild happens exactly once and is given the path of the story file, which by now holds
    // the new document.
    EXPECT_EQ(rebuilt, std::vector<std::string>{folder() + "/Story.xml"});
    ASSERT_EQ(session->refreshed.size(), 1u);
    EXPECT_EQ(session->refreshed[0].guid, "s1");
    EXPECT_EQ(session->refreshed[0].thumb_path, folder() + "/thumb.jpg");
    EXPECT_EQ(session->update_downloads, std::vector<std::string>{"s1"});
    // The offer is used up by a completed update.
    EXPECT_FALSE(update->update_offered("s1"));
}

// A failure before the new document is accepted must cost nothing: document, media and thumbnail
// keep their old content and the update can be tried again.
TEST_F(UpdateFixture, FailedDocumentFetchLeavesTheDownloadedStoryWholeAndPlayable) {
    struct Case {
        const char* what;
        long status;
        std::string body;
    };
    // Two of the replies come with status 200, so the status is not enough: a document that breaks
    // off or is empty has to be refused by its content.
    for (const Case& c : {Case{"server error", 503, "<html>busy</html>"}, Case{"cut off", 200, "<?xml version=\"1.0\"?><export><docu"},
                          Case{"empty", 200, ""}}) {
        // Restores the files and the offer for each round. The good reply serves the check, and
        // the route is swapped only afterwards, so it is the update's own fetch that fails.
        downloaded_story("s1", document("Old title"));
        ASSERT_TRUE(check({200, document("New title"), {}})) << c.what;
        routes[document_url()] = {c.status, c.body, {}};
        // Cleared so that the comparison below proves exactly one message for this round.
        info.clear();
        update->Update_Story();
        run(0.5f);
        EXPECT_EQ(read(folder() + "/Story.xml"), document("Old title")) << c.what;
        EXPECT_EQ(read(folder() + "/media/Scene/1.jpg"), "scene") << c.what;
        EXPECT_EQ(read(folder() + "/thumb.jpg"), "old-thumb") << c.what;
        EXPECT_EQ(session->layouts.back(), true) << c.what;  // the Downloaded layout: it still plays
        EXPECT_TRUE(session->shown[Control::update_button]) << c.what;
        EXPECT_TRUE(session->update_downloads.empty()) << c.what;
        EXPECT_EQ(info, std::vector<std::string>{"Story update failed"}) << c.what;
    }
}

// Here the request ends in a transport error with no reply at all, unlike the cases above, which
// deliver a status and a body.
TEST_F(UpdateFixture, FetchCutOffByTheTransportLeavesTheStoryWhole) {
    downloaded_story("s1", document("Old title"));
    ASSERT_TRUE(check({200, document("New title"), {}}));
    routes.erase(document_url());  // the next request stays pending
    update->Update_Story();
    run(0.2f);
    // Requests are kept in the order they were sent, so the last index is the update's fetch. The
    // short run before it gives the update time to send that request.
    http->fail(http->sent().size() - 1, base::Error{base::ErrorKind::Network, "connection reset half-way"});
    run(0.5f);
    EXPECT_EQ(read(folder() + "/Story.xml"), document("Old title"));
    EXPECT_TRUE(fs::exists(folder() + "/media/Scene/1.jpg"));
}

// This failure comes after the new document has been stored, so there is no way back to the old
// story. The layout therefore turns to not downloaded, the old thumbnail is gone, the 404 body is
// not saved in its place, and no media download starts.
TEST_F(UpdateFixture, ThumbnailErrorRestoresTheNotDownloadedLayoutAndSaysSo) {
    downloaded_story("s1", document("Old title"));
    routes["https://content.test/thumbs/s1.jpg"] = {404, "missing", {}};
    ASSERT_TRUE(check({200, document("New title"), {}}));
    update->Update_Story();
    run(0.5f);
    EXPECT_EQ(read(folder() + "/Story.xml"), document("New title"));
    EXPECT_FALSE(fs::exists(folder() + "/thumb.jpg"));
    EXPECT_EQ(session->layouts.back(), false);
    EXPECT_EQ(info, std::vector<std::string>{"Story thumbnail could not be downloaded"});
    EXPECT_TRUE(session->update_downloads.empty());
}

TEST_F(UpdateFixture, NoStartingSceneThumbnailGoesOnToTheDownload) {
    downloaded_story("s1", document("Old title"));
    // The empty third argument builds a document that has no thumbnail address.
    ASSERT_TRUE(check({200, document("New title", "2026-12-01T10:00:00", ""), {}}));
    // Counted after the check, so its request is left out and the one further request can only be
    // the document's.
    const auto before = http->sent().size();
    update->Update_Story();
    run(0.5f);
    EXPECT_EQ(http->sent().size(), before + 1);  // the document only
    EXPECT_EQ(session->update_downloads, std::vector<std::string>{"s1"});
    EXPECT_EQ(update->download_thumb_url, "");
}

// The offer belongs to s1 alone. Each row changes one of the conditions for an update, and the
// call must then do nothing.
TEST_F(UpdateFixture, UpdateIsIgnoredUnlessThisStorysOwnCheckFoundAChangeOnlineAndIdle) {
    downloaded_story("s1", document("Old title"));
    downloaded_story("s2", document("Other"));
    ASSERT_TRUE(check({200, document("New title"), {}}));
    struct Case {
        const char* what;
        std::string previewed;
        int state;
        bool online;
    };
    // The id ".." would resolve to the folder above Users when used as a story's folder name, so
    // it has to be refused before any path is built from it.
    for (const Case& c : {Case{"another story's control", "s2", story_update::kNone, true},
                          Case{"during another download", "s1", story_update::kDownloading, true},
                          Case{"during an extraction", "s1", story_update::kExtracting, true},
                          Case{"offline", "s1", story_update::kNone, false},
                          Case{"unsafe id", "..", story_update::kNone, true}}) {
        session->previewed = c.previewed;
        session->state = c.state;
        // A started update writes its own id here, as the test of the full road shows, so an
        // unchanged "s9" proves that the call returned before claiming the session.
        session->downloading = "s9";
        online = c.online;
        const auto sent = http->sent().size();
        update->Update_Story();
        run(0.3f);
        EXPECT_EQ(http->sent().size(), sent) << c.what;
        EXPECT_EQ(session->downloading, "s9") << c.what;
        EXPECT_EQ(session->state, c.state) << c.what;
        EXPECT_TRUE(fs::exists(folder("s1") + "/media/Scene/1.jpg")) << c.what;
        EXPECT_TRUE(fs::exists(folder("s2") + "/media/Scene/1.jpg")) << c.what;
    }
}

// A reply counts only while the state is still the one the fetch set. Otherwise a late document
// would overwrite a story that another transfer is working on.
TEST_F(UpdateFixture, FetchEndsWithoutEffectWhenTheStateMovesOn) {
    downloaded_story("s1", document("Old title"));
    ASSERT_TRUE(check({200, document("New title"), {}}));
    routes.erase(document_url());
    update->Update_Story();
    run(0.2f);
    session->state = story_update::kDownloading;  // a follow-up transfer started
    // The reply is complete and would be accepted if the state had not changed, so the state alone
    // must make the fetch drop it.
    http->reply(http->sent().size() - 1, {200, document("New title"), {}});
    run(0.5f);
    EXPECT_EQ(read(folder() + "/Story.xml"), document("Old title"));
    EXPECT_EQ(session->state, story_update::kDownloading);
    EXPECT_TRUE(session->update_downloads.empty());
}

// After an extraction both fetches run; whichever finishes first returns the
// state to NONE and the other ends without using its reply.
TEST_F(UpdateFixture, AfterExtractionTheFirstFetchToFinishWins) {
    // Both finishing orders are played, each from restored files and with the state back at kNone.
    for (bool update_first : {true, false}) {
        downloaded_story("s1", document("Old title"));
        session->downloading = "s1";
        session->state = story_update::kNone;
        // Without routes both requests stay pending, which lets the test answer them by hand in
        // the order it wants.
        routes.clear();
        const auto base = http->sent().size();
        // The order of these two calls fixes the indexes used below: `base` is the plain fetch and
        // `base + 1` the updater's.
        xml_download->Download_New_Story_Xml();
        update->Download_New_Story_Xml(true);
        ASSERT_EQ(http->sent().size(), base + 2);
        const auto& plain = http->sent()[base].request;
        EXPECT_EQ(plain.url, "https://plain.test/api/storyXML/s1");
        // Fatal, because the next lines read the first header and must not do so on an empty list.
        ASSERT_EQ(plain.headers.size(), 1u);
        EXPECT_EQ(plain.headers[0].name, "User-Agent");
        EXPECT_EQ(plain.headers[0].value, "zarn360player");
        // The two fetches differ in certificate handling: the plain one carries no handler, while
        // the updater's request must have one.
        EXPECT_EQ(plain.certificate_handler, nullptr);
        EXPECT_NE(http->sent()[base + 1].request.certificate_handler, nullptr);
        // With update_first true, `base + 1` is answered first and `base` after it; with false the
        // other way round. The frames between them let the first fetch finish before the second
        // reply arrives.
        http->reply(update_first ? base + 1 : base, {200, document("Server title"), {}});
        run(0.3f);
        http->reply(update_first ? base : base + 1, {200, document("Server title"), {}});
        run(0.3f);
        EXPECT_EQ(session->state, story_update::kNone);
        // Only the updater's fetch stores its reply here. When the plain one wins, the updater's
        // is dropped and the old document stays, although both replies carry the same text.
        EXPECT_EQ(read(folder() + "/Story.xml"), update_first ? document("Server title") : document("Old title"));
        EXPECT_TRUE(fs::exists(folder() + "/media/Scene/1.jpg"));  // never emptied after an extraction
        EXPECT_TRUE(session->update_downloads.empty());
    }
}

// Entering the control leaves one pending entry on a gaze headset and none elsewhere. Leaving must
// take that entry back, or it would still be waiting after the gaze has moved on.
TEST_F(UpdateFixture, GazeOnTheUpdateControlOnlyOnAGazeHeadset) {
    gear_vr = false;
    update->On_Enter();
    EXPECT_TRUE(pending.empty());
    gear_vr = true;
    update->On_Enter();
    ASSERT_EQ(pending.size(), 1u);
    update->On_Exit();
    EXPECT_TRUE(pending.empty());
}

}  // namespace
}  // namespace update_test
