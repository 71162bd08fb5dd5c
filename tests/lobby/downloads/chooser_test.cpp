// The resolution chooser: which buttons a document gives, their rows, and
// what a choice queues and starts.
#include <gtest/gtest.h>

#include "download_fixture.h"
#include "lobby/DownloadRessolutionSwitch.h"
#include "platform/archive/fake_archive_extractor.h"
#include "platform/http/fake_http_client.h"

namespace {

using downloads_test::DownloadLobby;

// Puts a chooser together by hand from bare objects, so the tests can read its buttons and rows
// without the real panel. It works on the manager of the DownloadLobby, where a choice ends up.
class ChooserTest : public ::testing::Test {
protected:
    void SetUp() override {
        lobby = std::make_unique<DownloadLobby>(http, std::make_shared<platform::FakeArchiveExtractor>());
        engine::Object& object = lobby->world.create_object("Chooser");
        chooser = &object.add_component<DownloadRessolutionSwitch>();
        chooser->panel = &lobby->world.create_object("panel");
        chooser->_4k_warning = &lobby->world.create_object("4k");
        auto& content_object = lobby->world.create_object("content");
        chooser->content = &content_object.add_component<engine::RectTransform>();
        // Called for the buttons as they are spawned. The rectangle and label pointers must be set
        // here, since the chooser places a button through one and writes its text through the
        // other.
        chooser->thumb_template = [](engine::World& w) -> engine::Object& {
            engine::Object& o = w.create_object("thumb");
            auto& rect = o.add_component<engine::RectTransform>();
            auto& label = o.add_component<engine::Text>();
            auto& thumb = o.add_component<RessolutionSwitchThumb>();
            thumb.my_recttransform = &rect;
            thumb.label = &label;
            return o;
        };
    }
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const auto& t : chooser->ressolution_thumbs) out.push_back(t->label->text);
        return out;
    }

    std::shared_ptr<platform::FakeHttpClient> http = std::make_shared<platform::FakeHttpClient>();
    std::unique_ptr<DownloadLobby> lobby;
    // Owned by the world inside lobby, so it must not be used after lobby is gone.
    DownloadRessolutionSwitch* chooser = nullptr;
};

TEST_F(ChooserTest, ButtonsPerDocument) {
    struct Case {
        const char* name;
        downloads::StoryDownloadDocument document;
        std::vector<std::string> buttons;
        bool warning;
        bool direct;
    };
    downloads::StoryDownloadDocument two;
    two.zip_1080 = "http://h/z1080.zip";
    two.zip_2160 = "http://h/z2160.zip";
    downloads::StoryDownloadDocument failed = two;
    // A 720 address of this form gives no button, while the other two resolutions of the same
    // document still get theirs.
    failed.zip_720 = "http://h/failed";
    downloads::StoryDownloadDocument images = two;
    // An image archive takes precedence over the resolutions: no buttons appear, and the manager
    // is pointed straight at that archive.
    images.zip_images = "http://h/images.zip";
    const Case cases[] = {
        {"1080 and 2160", two, {"1080", "2160*"}, true, false},
        {"720 failed", failed, {"1080", "2160*"}, true, false},
        {"image archive", images, {}, false, true},
        {"nothing usable", {}, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The manager is shared by all cases, so without this reset the true left by the image
        // archive would leak into the case after it.
        lobby->manager->direct_url_download = false;
        chooser->Spawn_Thumbs(c.document);
        EXPECT_EQ(labels(), c.buttons);
        EXPECT_EQ(chooser->_4k_warning->active_self(), c.warning);
        EXPECT_EQ(lobby->manager->direct_url_download, c.direct);
        if (c.direct) {
            EXPECT_EQ(lobby->manager->url, "http://h/images.zip");
        }
    }
    chooser->Spawn_Thumbs(two);
    // Two rows of 65 give a height of 130. The first button sits at -90 and the second one row
    // lower, at -90 - 65 = -155.
    EXPECT_FLOAT_EQ(chooser->content->rect_height(), 130.0f);
    EXPECT_FLOAT_EQ(chooser->ressolution_thumbs[0]->my_recttransform->anchored_position().y, -90.0f);
    EXPECT_FLOAT_EQ(chooser->ressolution_thumbs[1]->my_recttransform->anchored_position().y, -155.0f);
    // Replaced buttons leave with the next frame, so the children can be counted only after it.
    lobby->frames(1);
    // Spawning again replaced the earlier buttons.
    int thumbs = 0;
    for (engine::Object* child : chooser->content->object().children())
        thumbs += child->get_component<RessolutionSwitchThumb>() ? 1 : 0;
    EXPECT_EQ(thumbs, 2);
}

// One press stores the resolution under the story's id, queues the videos, requests the archive
// and closes the panel. Only the archive is requested at first; the videos wait in the queue.
TEST_F(ChooserTest, ChoiceQueuesEachVideoOnceInSceneOrderAndStartsTheDownload) {
    downloads::StoryDownloadDocument document;
    document.zip_1080 = "http://h/z1080.zip";
    document.zip_novideos = "0123456789";  // exactly 10: the resolution's archive stays
    downloads::StoryDownloadDocument::SceneVideos a{true, "", "http://h/a.mp4", "", ""};
    downloads::StoryDownloadDocument::SceneVideos b{true, "", "http://h/b.mp4", "", ""};
    // Scene a comes twice but is queued once, at its first place. The last scene has an address
    // too, yet its false flag keeps it out.
    document.scenes = {a, b, a, {false, "", "http://h/ignored.mp4", "", ""}};
    chooser->Spawn_Thumbs(document);
    ASSERT_EQ(chooser->ressolution_thumbs.size(), 1u);
    chooser->ressolution_thumbs[0]->Inject_New_Download_Url();
    EXPECT_EQ(lobby->settings->get_string("Resolution for story-a"), "1080");
    EXPECT_EQ(
        std::vector<std::string>(lobby->manager->videos_to_download.begin(), lobby->manager->videos_to_download.end()),
        (std::vector<std::string>{"http://h/a.mp4", "http://h/b.mp4"}));
    ASSERT_EQ(http->sent().size(), 1u);
    EXPECT_EQ(http->sent()[0].request.url, "http://h/z1080.zip");
    EXPECT_FALSE(chooser->panel->active_self());

    // The first download is still running, so it is cancelled before the second choice starts
    // another.
    lobby->manager->Cancel_Downloading();
    // An address for the archive without videos counts only above 10 characters: "0123456789" was
    // passed over, while these 11 replace the archive of the resolution.
    document.zip_novideos = "http://h/nv";  // 11 characters: the archive without videos
    chooser->Spawn_Thumbs(document);
    chooser->ressolution_thumbs[0]->Inject_New_Download_Url();
    // sent() keeps the requests of the first choice as well, so the newest one is at the back.
    EXPECT_EQ(http->sent().back().request.url, "http://h/nv");
}

}  // namespace
