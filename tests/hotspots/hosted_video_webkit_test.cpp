// A hosted video hotspot on the real WebKit web view, off-screen under an
// Xvfb of the test's own, against the test content server's stand-in embed
// page on loopback: a play opens the page at the address's start second, the
// page plays by itself, and its picture reaches the panel's texture; a pause
// closes it. Skips where no Xvfb binary exists.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "hotspot_fixture.h"
#include "hotspots/VideoControls.h"
#include "hotspots/WebHostedVideoPlayer.h"
#include "platform/image/image_codec.h"
#include "platform/image/texture.h"
#include "platform/video/fake_video_player.h"
#include "platform/webview/webkit_web_view.h"
#include "support/content_server/content_server.h"
#include "support/xvfb_display.h"

// GTK, GLib's type system, fontconfig and JavaScriptCore keep process-wide
// caches they never free; the viewer's own allocations stay checked.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libjavascriptcoregtk-4.1.so\nleak:libwebkit2gtk-4.1.so\n"
           "leak:libdbus-1.so\nleak:libgtk-3.so\nleak:libgdk-3.so\nleak:libpango\nleak:libcairo.so\nleak:libharfbuzz.so\n"
           "leak:g_type_register\nleak:g_type_class\nleak:g_param_spec\nleak:gtk_init_check\n";
}

namespace {

struct Rgb {
    int r, g, b;
};
bool near(Rgb a, Rgb b) { return std::abs(a.r - b.r) <= 16 && std::abs(a.g - b.g) <= 16 && std::abs(a.b - b.b) <= 16; }

// The texture's pixel at (x, y) of the page, (0, 0) top-left: the texture's
// rows are bottom-up.
Rgb page_pixel(const engine::Texture& t, int x, int y) {
    const std::size_t at =
        (static_cast<std::size_t>(t.height - 1 - y) * static_cast<std::size_t>(t.width) + static_cast<std::size_t>(x)) * 4;
    return {t.pixels[at], t.pixels[at + 1], t.pixels[at + 2]};
}

void save_png(const engine::Texture& texture, const std::string& path) {
    base::Result<platform::Texture> t =
        platform::Texture::create(texture.width, texture.height, platform::PixelFormat::Rgba8);
    ASSERT_TRUE(t.ok());
    for (int y = 0; y < texture.height; ++y)
        for (int x = 0; x < texture.width; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(texture.width) + x) * 4;
            t->set_pixel(x, y, {texture.pixels[at], texture.pixels[at + 1], texture.pixels[at + 2], 255});
        }
    base::Result<std::vector<uint8_t>> png = platform::encode_png(*t);
    ASSERT_TRUE(png.ok());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
}

class HostedVideoWebKit : public hotspot_test::HotspotScene {};

TEST_F(HostedVideoWebKit, TheEmbedPagePlaysFromItsSecondIntoThePanel) {
    test_support::XvfbDisplay display;
    if (!display.available()) GTEST_SKIP() << "no Xvfb on this machine";
    test_support::ContentServer::Options server_options;
    server_options.https = false;
    auto started = test_support::ContentServer::start(server_options);
    ASSERT_TRUE(started.ok()) << started.error().describe();
    test_support::ContentServer& server = **started;
    ASSERT_TRUE(server.route_embed_page().ok());
    auto made = platform::make_webkit_web_view_service();
    ASSERT_TRUE(made.ok()) << made.error().describe();
    std::shared_ptr<platform::WebViewService> web = *made;

    const engine::FramePumpId pump = world.add_frame_pump([web] { web->pump(); });
    const hotspots::HostedVideoOptions options{server.http_base() + "embed/"};
    creator->services.video.make_video_player = [](engine::Vec3) -> std::unique_ptr<platform::VideoPlayer> {
        return std::make_unique<platform::FakeVideoPlayer>();
    };
    creator->services.video.make_hosted_player = [web, options]() -> std::unique_ptr<hotspots::HostedVideoPlayer> {
        return std::make_unique<hotspots::WebHostedVideoPlayer>(web, options);
    };
    auto texture = std::make_shared<engine::Texture>();
    creator->video_rendering_textures = {texture};
    auto r = add("98", "Hosted");
    r->popup_text = R"(<iframe width="320" height="180" src="https://www.youtube.com/embed/abc123">)";
    r->additional_data = R"({"youtube_url":"https://www.youtube.com/watch?v=abc123&t=42"})";
    build();
    VideoControls& c = *only().object().get_component<VideoControls>();
    ASSERT_EQ(c.video_type, Video_Type::YOUTUBE);

    c.Play_Video();
    // Frames as the app runs them until the page plays; the bound is
    // generous (a loaded machine), never a measure of speed.
    const Rgb green{0x10, 0xa0, 0x50};
    bool playing = false;
    for (int i = 0; i < 3000 && !playing; ++i) {
        world.run_frame(1.0f / 60.0f);
        playing = texture->width == 320 && texture->height == 180 && texture->pixels.size() == 320u * 180u * 4u &&
                  near(page_pixel(*texture, 160, 90), green);
        if (!playing) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(playing) << "the embed page never played";
    save_png(*texture, "hosted_video_panel.png");
    // The progress bar: 42 s of a 600 s video are played (7 %).
    const int bar_row = 180 - 4;
    EXPECT_TRUE(near(page_pixel(*texture, 6, bar_row), {0xe0, 0x30, 0x30})) << "played";
    EXPECT_TRUE(near(page_pixel(*texture, 160, bar_row), {0x60, 0x60, 0x60})) << "still to play";

    auto requests = server.requests();
    ASSERT_TRUE(requests.ok()) << requests.error().describe();
    int pages = 0;
    for (const test_support::RecordedRequest& request : *requests) {
        if (request.path == "/favicon.ico") continue;  // the browser's own ask
        ++pages;
        EXPECT_EQ(request.path, "/embed/abc123");
        EXPECT_EQ(request.query_value("start"), "42");
        EXPECT_EQ(request.query_value("autoplay"), "1");
    }
    EXPECT_EQ(pages, 1) << "one page, and it loads nothing else";

    c.Pause_Video();
    auto* hosted = dynamic_cast<hotspots::WebHostedVideoPlayer*>(c.you_tube_player.get());
    ASSERT_NE(hosted, nullptr);
    EXPECT_EQ(hosted->view(), nullptr);
    EXPECT_FALSE(near(page_pixel(*texture, 160, 90), green)) << "the panel keeps no picture of the closed page";

    // Every view and the service go before the display does.
    creator->services.video.make_hosted_player = nullptr;
    creator->Destroy_Hotspots();
    world.run_frame(1.0f / 60.0f);
    world.remove_frame_pump(pump);
}

}  // namespace
