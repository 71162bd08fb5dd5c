// The hosted-video player on the scripted web view service: the video id of
// the address forms it takes, the embed address with the start second, the
// page's frames in the panel's texture, and the page closing on stop and
// pause; then a hosted video hotspot driving it through its panel.
#include "hotspots/WebHostedVideoPlayer.h"

#include <gtest/gtest.h>

#include "hotspot_fixture.h"
#include "hotspots/VideoControls.h"
#include "platform/video/fake_video_player.h"
#include "platform/webview/fake_web_view.h"

namespace {

using hotspots::hosted_embed_address;
using hotspots::hosted_video_id;

// Each row pairs an address with the id it must give, and nullptr means no id at all. An id
// holding a dot or a percent sign is refused as a whole and not cut short: "a.b" gives nothing,
// not "a". Parameter and path names must match in full, so "vv=abc" and "/watchlater" fail, and so
// does an address without its scheme.
TEST(HostedVideoId, AddressForms) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://www.youtube.com/watch?v=abc-_9", "abc-_9"},
        {"https://www.youtube.com/watch?feature=share&v=abc&t=42", "abc"},
        {"https://m.youtube.com/watch?v=abc#t=3", "abc"},
        {"https://youtu.be/abc?t=42", "abc"},
        {"https://www.youtube.com/embed/abc?start=7", "abc"},
        {"https://www.youtube-nocookie.com/embed/abc", "abc"},
        {"https://www.youtube.com/shorts/abc", "abc"},
        {"https://www.youtube.com/live/abc?si=x", "abc"},
        {"https://www.youtube.com/watch", nullptr},
        {"https://www.youtube.com/watch?v=", nullptr},
        {"https://www.youtube.com/watch?list=PLx", nullptr},
        {"https://www.youtube.com/watch?vv=abc", nullptr},
        {"https://www.youtube.com/watchlater?v=abc", nullptr},
        {"https://www.youtube.com/embed/..%2Fx", nullptr},
        {"https://www.youtube.com/embed/a.b", nullptr},
        {"https://www.youtube.com/channel/abc", nullptr},
        {"https://youtu.be/", nullptr},
        {"https://youtu.be", nullptr},
        {"youtube.com/watch?v=abc", nullptr},
    };
    for (const auto& [address, id] : cases) {
        SCOPED_TRACE(address);
        const std::optional<std::string> got = hosted_video_id(address);
        // The ASSERT ends the test before an empty optional could be read on the next line.
        if (id) {
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(*got, id);
        } else {
            // The streamed *got is evaluated only when the expectation fails, which is when the
            // optional holds a value, so an empty one is never dereferenced.
            EXPECT_FALSE(got.has_value()) << *got;
        }
    }
    // The longest id taken is 64 characters; one more gives no id instead of a shortened one.
    EXPECT_TRUE(hosted_video_id("https://youtu.be/" + std::string(64, 'a')).has_value());
    EXPECT_FALSE(hosted_video_id("https://youtu.be/" + std::string(65, 'a')).has_value());
}

TEST(HostedVideoId, EmbedAddressStartsAtTheWholeSecond) {
    EXPECT_EQ(hosted_embed_address("https://e.example/embed/", "abc", 42),
              "https://e.example/embed/abc?autoplay=1&start=42");
    // A start of zero or below leaves the start parameter out of the address altogether.
    EXPECT_EQ(hosted_embed_address("https://e.example/embed/", "abc", 0), "https://e.example/embed/abc?autoplay=1");
    EXPECT_EQ(hosted_embed_address("https://e.example/embed/", "abc", -3), "https://e.example/embed/abc?autoplay=1");
}

// The fake service and the texture are shared with the player under test, so a test can play the
// page's part through web->last() and read the result from the texture.
class HostedPlayer : public ::testing::Test {
protected:
    std::shared_ptr<platform::FakeWebViewService> web = std::make_shared<platform::FakeWebViewService>();
    hotspots::HostedVideoOptions options{"http://127.0.0.1:8000/embed/"};
    // Starts without pixels; the tests below read an empty pixel array as "no frame has arrived".
    engine::TextureHandle texture = std::make_shared<engine::Texture>();
};

// The page opens at the panel's size, loads once it is ready, and its rows
// (top-down) land bottom-up in the panel's texture; a stop closes it and
// leaves no picture behind.
TEST_F(HostedPlayer, PlaysTheEmbedPageIntoTheTextureAndStops) {
    hotspots::WebHostedVideoPlayer player(web, options);
    // The target is set before Play because the view is created inside Play and takes its width
    // and height from here.
    player.set_target(texture, 320, 180);
    player.Play("https://www.youtube.com/watch?v=abc&t=42", 42);
    platform::FakeWebView* view = web->last();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(web->made.size(), 1u);
    EXPECT_EQ(web->made[0].width, 320);
    EXPECT_EQ(web->made[0].height, 180);
    EXPECT_TRUE(view->loads.empty()) << "nothing loads before the view is ready";
    // Pumping the service delivers the ready signal, and the load held back until then follows
    // from it.
    web->pump();
    ASSERT_EQ(view->loads.size(), 1u);
    EXPECT_EQ(view->loads[0].kind, "url");
    EXPECT_EQ(view->loads[0].content, "http://127.0.0.1:8000/embed/abc?autoplay=1&start=42");

    player.update();
    EXPECT_TRUE(texture->pixels.empty()) << "no frame yet";
    // A frame one pixel wide and two high needs 1 * 2 * 4 = 8 bytes. It is accepted although the
    // panel is 320 by 180, so the texture follows the frame's size.
    view->frame_.width = 1;
    view->frame_.height = 2;
    view->frame_.rgba = {255, 0, 0, 255, 0, 0, 255, 255};  // red over blue
    // The serial tells the player that a frame is new; update() copies only when it has changed.
    view->frame_.serial = 1;
    const std::uint64_t revision = texture->revision;
    player.update();
    ASSERT_EQ(texture->pixels.size(), 8u);
    // The frame lists red first, as its top row. After the flip, bytes 0 to 3 are the blue pixel
    // (0, 0, 255, 255) and byte 4 is the red channel of the red one.
    EXPECT_EQ(texture->pixels[0], 0);    // bottom row: blue
    EXPECT_EQ(texture->pixels[2], 255);
    EXPECT_EQ(texture->pixels[4], 255);  // top row: red
    EXPECT_EQ(texture->revision, revision + 1);
    player.update();
    EXPECT_EQ(texture->revision, revision + 1) << "the same frame is not copied twice";

    player.Stop();
    EXPECT_EQ(web->last(), nullptr);
    EXPECT_EQ(player.embed_address(), "");
    // Stop zeroes all eight bytes but keeps the array's size.
    EXPECT_EQ(std::count(texture->pixels.begin(), texture->pixels.end(), 0), 8);
    // A stopped player can be used again, and nothing of the first address or its start second
    // carries over.
    player.Play("https://youtu.be/xyz", 0);
    web->pump();
    ASSERT_NE(web->last(), nullptr);
    EXPECT_EQ(web->last()->loads.at(0).content, "http://127.0.0.1:8000/embed/xyz?autoplay=1");
}

// What cannot play opens nothing: an address without a video id, no web
// view service, a service that fails, a frame of the wrong size.
TEST_F(HostedPlayer, NothingOpensForWhatCannotPlay) {
    hotspots::WebHostedVideoPlayer player(web, options);
    player.set_target(texture, 320, 180);
    player.Play("https://www.youtube.com/channel/abc", 0);
    EXPECT_TRUE(web->made.empty());
    // Creation fails inside the service here, and Play has to leave the player without a view.
    web->fail_create = true;
    player.Play("https://youtu.be/abc", 0);
    EXPECT_EQ(player.view(), nullptr);
    web->fail_create = false;

    // Without a service both Play and update() must do nothing; no target was set on this player
    // either.
    hotspots::WebHostedVideoPlayer none(nullptr, options);
    none.Play("https://youtu.be/abc", 0);
    none.update();
    EXPECT_EQ(none.view(), nullptr);

    // The same player works again after a refused address and a failed creation, so neither leaves
    // it stuck.
    player.Play("https://youtu.be/abc", 0);
    platform::FakeWebView* view = web->last();
    ASSERT_NE(view, nullptr);
    view->frame_.width = 4;
    view->frame_.height = 4;
    // Four by four pixels need 64 bytes and only 10 are given. The new serial alone is not enough:
    // the byte count must fit the size before anything is copied.
    view->frame_.rgba.assign(10, 255);
    view->frame_.serial = 1;
    player.update();
    EXPECT_TRUE(texture->pixels.empty());
}

// A hosted video hotspot: the embed page opens a second after play with the
// address's start second, its frames reach the panel's pool texture, and a
// pause or a close shuts the page.
class HostedVideoHotspot : public hotspot_test::HotspotScene {
protected:
    void SetUp() override {
        HotspotScene::SetUp();
        creator->services.video.make_video_player = [](engine::Vec3) -> std::unique_ptr<platform::VideoPlayer> {
            return std::make_unique<platform::FakeVideoPlayer>();
        };
        creator->services.video.make_hosted_player = [this]() -> std::unique_ptr<hotspots::HostedVideoPlayer> {
            auto player =
                std::make_unique<hotspots::WebHostedVideoPlayer>(web, hotspots::HostedVideoOptions{"https://e.example/embed/"});
            player->set_clock([this] { return clock; });
            return player;
        };
        world.add_frame_pump([this] { web->pump(); });
        creator->video_rendering_textures = {texture};
    }
    VideoControls& make() {
        auto r = add("98", "Hosted");
        r->popup_text = R"(<iframe width="560" height="315" src="https://www.youtube.com/embed/abc">)";
        r->additional_data = R"({"youtube_url":"https://www.youtube.com/watch?v=abc&t=42"})";
        build();
        return *only().object().get_component<VideoControls>();
    }
    std::shared_ptr<platform::FakeWebViewService> web = std::make_shared<platform::FakeWebViewService>();
    engine::TextureHandle texture = std::make_shared<engine::Texture>();
    double clock = 100.0;
};

// A picture from the open page (its first one starts the video's clock).
void show_a_picture(platform::FakeWebView& view, std::uint64_t serial) {
    view.frame_.width = 2;
    view.frame_.height = 1;
    view.frame_.rgba = {10, 20, 30, 255, 10, 20, 30, 255};
    view.frame_.serial = serial;
}

TEST_F(HostedVideoHotspot, PlayOpensThePageAtItsSecondAndPauseOrCloseShutIt) {
    VideoControls& c = make();
    ASSERT_EQ(c.video_type, Video_Type::YOUTUBE);
    c.Play_Video();
    // Stops just short of the one second delay; the 0.3 s run further down passes it, at 1.2 s in
    // total.
    world.run_for(0.9f, 0.1f);
    EXPECT_EQ(web->last(), nullptr) << "the page opens after the start delay";
    world.run_for(0.3f, 0.1f);
    platform::FakeWebView* view = web->last();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(web->made.back().width, 560);
    EXPECT_EQ(web->made.back().height, 315);
    ASSERT_EQ(view->loads.size(), 1u);
    EXPECT_EQ(view->loads[0].content, "https://e.example/embed/abc?autoplay=1&start=42");
    view->frame_.width = 2;
    view->frame_.height = 1;
    // Both pixels are alike and there is one row, so the flip cannot matter; byte 1 is the green
    // value, 20.
    view->frame_.rgba = {10, 20, 30, 255, 10, 20, 30, 255};
    view->frame_.serial = 1;
    world.run_frame(0.1f);
    ASSERT_EQ(c.video_raw_image->texture, texture);
    ASSERT_EQ(texture->pixels.size(), 8u);
    EXPECT_EQ(texture->pixels[1], 20);

    c.Pause_Video();
    EXPECT_EQ(web->last(), nullptr) << "no sound behind a paused panel";
    c.Play_Video();
    // The delay applies to a second play too, so the run again has to be longer than a second.
    world.run_for(1.2f, 0.1f);
    ASSERT_NE(web->last(), nullptr) << "a play after the pause opens the page again";
    c.Close_Video_Hotspot();
    EXPECT_EQ(web->last(), nullptr);
    // Runs well past the start delay, so a start still pending after the close would show up as a
    // new page.
    world.run_for(2.0f, 0.1f);
    EXPECT_EQ(web->last(), nullptr);
}

// The page closes on a pause, yet the video keeps its place: the next play
// opens it at the whole second it had reached, and the time played shows on
// the panel while it plays.
TEST_F(HostedVideoHotspot, APauseKeepsItsPlaceAndTheTimePlayedShows) {
    VideoControls& c = make();
    c.Play_Video();
    world.run_for(1.2f, 0.1f);
    ASSERT_NE(web->last(), nullptr);
    show_a_picture(*web->last(), 1);
    world.run_frame(0.1f);
    clock += 7.4;
    world.run_for(1.1f, 0.1f);
    ASSERT_TRUE(c.time_elapsed_label);
    EXPECT_EQ(c.time_elapsed_label->text, "0:49");

    c.Pause_Video();
    EXPECT_EQ(web->last(), nullptr);
    clock += 30.0;  // paused: the place does not move
    c.Play_Video();
    world.run_for(1.2f, 0.1f);
    ASSERT_NE(web->last(), nullptr);
    ASSERT_EQ(web->last()->loads.size(), 1u);
    EXPECT_EQ(web->last()->loads[0].content, "https://e.example/embed/abc?autoplay=1&start=49");

    // A close forgets the place: the next open starts at the address's second.
    c.Close_Video_Hotspot();
    c.Play_Video();
    world.run_for(1.2f, 0.1f);
    ASSERT_NE(web->last(), nullptr);
    EXPECT_EQ(web->last()->loads[0].content, "https://e.example/embed/abc?autoplay=1&start=42");
}

}  // namespace
