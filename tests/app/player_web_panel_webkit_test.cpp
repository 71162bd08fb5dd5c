// An INFO hotspot's pop-up in the assembled player scene on the real WebKit
// web view, off-screen under an Xvfb of the test's own: the story's page is
// drawn into the panel's texture at the hotspot's size. Skips where no Xvfb
// binary exists.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "app/app_context.h"
#include "app/lobby_scene.h"
#include "app/open_story.h"
#include "app/viewer_world.h"
#include "engine/world.h"
#include "hotspots/Generic_Hotspot.h"
#include "hotspots/HotspotsCreator.h"
#include "hotspots/Hotspot_Func_And_Interaction.h"
#include "hotspots/webview/WebViewZarn.h"
#include "platform/image/image_codec.h"
#include "platform/image/texture.h"
#include "platform/video/fake_video_player.h"
#include "platform/webview/webkit_web_view.h"
#include "support/temp_folder.h"
#include "support/xvfb_display.h"

// GTK, GLib's type system, fontconfig and JavaScriptCore keep process-wide
// caches they never free, as do D-Bus and SDL (the device layer sees the
// display); the viewer's own allocations stay checked.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libjavascriptcoregtk-4.1.so\nleak:libwebkit2gtk-4.1.so\n"
           "leak:libdbus-1.so\nleak:libSDL2-2.0.so\nleak:libgtk-3.so\nleak:libgdk-3.so\nleak:libpango\nleak:libcairo.so\nleak:libharfbuzz.so\n"
           "leak:g_type_register\nleak:g_type_class\nleak:g_param_spec\nleak:gtk_init_check\n";
}
namespace {

constexpr float kDt = 1.0f / 60.0f;

void write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

struct Rgb {
    int r, g, b;
};

// The page texture's pixel at (x, y) of the page, (0, 0) top-left: the panel
// keeps the frame's rows top-down.
Rgb page_pixel(const engine::Texture& t, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(t.width) + static_cast<size_t>(x)) * 4;
    return {t.pixels[at], t.pixels[at + 1], t.pixels[at + 2]};
}

bool near(Rgb a, Rgb b) { return std::abs(a.r - b.r) <= 12 && std::abs(a.g - b.g) <= 12 && std::abs(a.b - b.b) <= 12; }

void save_png(const engine::Texture& page, const std::string& path) {
    base::Result<platform::Texture> t = platform::Texture::create(page.width, page.height, platform::PixelFormat::Rgba8);
    ASSERT_TRUE(t.ok());
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(page.width) + static_cast<size_t>(x)) * 4;
            t->set_pixel(x, page.height - 1 - y,
                         {page.pixels[at], page.pixels[at + 1], page.pixels[at + 2], page.pixels[at + 3]});
        }
    base::Result<std::vector<uint8_t>> png = platform::encode_png(*t);
    ASSERT_TRUE(png.ok());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png->data()),
                                                static_cast<std::streamsize>(png->size()));
}

TEST(PlayerWebPanelWebKit, AnInfoPopUpDrawsTheStorysPageIntoItsPanel) {
    test_support::XvfbDisplay display;
    if (!display.available()) GTEST_SKIP() << "no Xvfb on this machine";
    test_support::TempFolder temp;
    app::AppOptions options;
    options.data_dir = temp.path() + "/data";
    options.config_dir = temp.path() + "/config";
    auto opened =
        app::open_app_context(options, [](std::string_view) -> std::optional<std::string> { return std::nullopt; });
    ASSERT_TRUE(opened.ok()) << opened.error().describe();
    std::unique_ptr<app::AppContext> context = std::move(*opened);
    context->probe_address = "http://127.0.0.1:9/";
    auto web = platform::make_webkit_web_view_service();
    ASSERT_TRUE(web.ok()) << web.error().describe();
    context->web = *web;
    context->make_video_player = [] {
        auto player = std::make_unique<platform::FakeVideoPlayer>();
        player->set_frame_size(8, 4);
        player->set_stream_length(20.0);
        return player;
    };
    {
        engine::World world;
        app::set_up_viewer_world(world, *context);
        ASSERT_TRUE(world.load_scene_now(app::kLobbyScene).ok());
        world.run_frames(2, kDt);
        const std::string users = context->data_folder.path() + "/Zarn360Data/Users/";
        write(users + "web-story/Story.xml",
              "<?xml version=\"1.0\"?><export><story><title>Web</title><startingMedia>7</startingMedia>"
              "<sceneCount>1</sceneCount><sceneList><scene><id>7</id><type>VIDEO</type>"
              "<downloadURL>https://cms.example.com/m/7_1080.mp4</downloadURL></scene></sceneList>"
              "<hotspotCount>1</hotspotCount><hotspotList><hotspot><id>1</id><mediaId>7</mediaId><title>Hall</title>"
              "<type>2</type><x>0</x><y>0</y><z>4</z><additional_data>400|300</additional_data><popup_text>"
              "&lt;div style=\"width:200px;height:120px;background:#2040e0\"&gt;&lt;/div&gt;"
              "&lt;p style=\"font:22px sans-serif\"&gt;Welcome to the &lt;b&gt;hall&lt;/b&gt;&lt;/p&gt;"
              "</popup_text></hotspot></hotspotList></story></export>");
        write(users + "web-story/media/Scene/7_720.mp4", "frames come from the scripted player");
        ASSERT_TRUE(app::open_story(world, *context, "web-story").ok());
        world.run_for(1.2f, kDt);
        HotspotsCreator* creator = HotspotsCreator::ins.get();
        ASSERT_NE(creator, nullptr);
        ASSERT_EQ(creator->hotspots.size(), 1u);
        Generic_Hotspot* hs = creator->hotspots[0]->get_component<Generic_Hotspot>();
        ASSERT_NE(hs, nullptr);
        hs->object().get_component<Hotspot_Func_And_Interaction>()->Open_Popup();
        WebViewZarn* panel = hs->webview->get_component<WebViewZarn>();
        ASSERT_NE(panel, nullptr);
        // Frames as the app runs them until the block shows; the bound is
        // generous (a loaded machine), never a measure of speed.
        bool shown = false;
        for (int i = 0; i < 3000 && !shown; ++i) {
            world.run_frames(1, kDt);
            const engine::TextureHandle page = panel->page_texture();
            shown = page && page->width == 400 && page->height == 300 &&
                    page->pixels.size() == 400u * 300u * 4u && near(page_pixel(*page, 100, 60 + 8), {0x20, 0x40, 0xe0});
            if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(shown) << "the page never drew its block";
        const engine::Texture& page = *panel->page_texture();
        EXPECT_FALSE(near(page_pixel(page, 300, 60), {0x20, 0x40, 0xe0})) << "right of the block is the page";
        save_png(page, "player_info_popup.png");
    }
    context.reset();
}

}  // namespace
