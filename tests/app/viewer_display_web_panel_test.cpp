// The demo tour's web panels in the viewer as main runs it, on a display of
// the test's own (Xvfb): the window with its GL context, the WebKit service
// made after it, the frame loop with its UI pass drawing into the window, the
// local content server behind the story's addresses. Each web hotspot's icon
// is clicked where it is drawn, through the window's event queue; the
// window's picture must then show the hotspot's page on its panel, as the
// page itself drew it, whole in the view with the pop-up's top bar standing
// on its top edge. The H5P question is then answered with the mouse on its
// "True" button where the window shows it, and the window must show the
// page's own answer. Skips where no Xvfb binary exists.
#include <SDL.h>
#include <dlfcn.h>
#include <link.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/app_context.h"
#include "app/lobby_scene.h"
#include "app/open_story.h"
#include "app/viewer_loop.h"
#include "app/viewer_ui.h"
#include "app/viewer_world.h"
#include "core/player/Offline_Player_Manager.h"
#include "core/story/Scene.h"
#include "engine/camera.h"
#include "engine/collider.h"
#include "engine/object.h"
#include "engine/quat.h"
#include "engine/world.h"
#include "hotspots/Generic_Hotspot.h"
#include "hotspots/Hotspot_Func_And_Interaction.h"
#include "hotspots/HotspotsCreator.h"
#include "hotspots/webview/WebViewZarn.h"
#include "platform/webview/web_view_module.h"
#include "platform/window/window_events.h"
#include "render/renderer.h"
#include "render/screenshot.h"
#include "support/content_server/content_server.h"
#include "support/demo_content.h"
#include "support/temp_folder.h"
#include "support/xvfb_display.h"

// GTK, GLib's type system, fontconfig, JavaScriptCore, Mesa's GLX and the X
// libraries keep process-wide caches they never free, as do D-Bus and SDL;
// the viewer's own allocations stay checked.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libjavascriptcoregtk-4.1.so\nleak:libwebkit2gtk-4.1.so\n"
           "leak:libdbus-1.so\nleak:libSDL2-2.0.so\nleak:libgtk-3.so\nleak:libgdk-3.so\nleak:libpango\nleak:libcairo."
           "so\n"
           "leak:libharfbuzz.so\nleak:libglib-2.0.so\nleak:libX11.so\nleak:libxcb\nleak:libGLX\nleak:"
           "libGLdispatch\nleak:libEGL\n"
           "leak:libgallium\nleak:libLLVM\nleak:swrast_dri.so\nleak:g_type_register\nleak:g_type_class\n"
           "leak:g_param_spec\nleak:gtk_init_check\n";
}

namespace {

using engine::Vec2;
using engine::Vec3;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
// A page pixel whose neighbours this far round hold its colour is probed: the
// panel's resampling cannot blur it into another colour.
constexpr int kFlatRadius = 3;
// Per channel, of 255: flat page colours reach the screen nearly exact.
constexpr int kTolerance = 6;

struct Rgb {
    int r, g, b;
};

bool near(Rgb a, Rgb b) {
    return std::abs(a.r - b.r) <= kTolerance && std::abs(a.g - b.g) <= kTolerance && std::abs(a.b - b.b) <= kTolerance;
}

// The page's pixel at (x, y), (0, 0) its top-left: the panel's texture keeps
// the frame's rows top-down.
Rgb page_pixel(const engine::Texture& page, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(page.width) + static_cast<size_t>(x)) * 4;
    return {page.pixels[at], page.pixels[at + 1], page.pixels[at + 2]};
}

bool flat_around(const engine::Texture& page, int x, int y) {
    if (x < kFlatRadius || y < kFlatRadius || x >= page.width - kFlatRadius || y >= page.height - kFlatRadius)
        return false;
    const Rgb centre = page_pixel(page, x, y);
    for (int dy = -kFlatRadius; dy <= kFlatRadius; ++dy)
        for (int dx = -kFlatRadius; dx <= kFlatRadius; ++dx)
            if (!near(page_pixel(page, x + dx, y + dy), centre)) return false;
    return true;
}

// The window's pixel at drawable (x, y), rows bottom-up.
Rgb screen_pixel(const engine::Texture& screen, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(screen.width) + static_cast<size_t>(x)) * 4;
    return {screen.pixels[at], screen.pixels[at + 1], screen.pixels[at + 2]};
}

// The page's pixels of flat `colour` (see flat_around), every third one.
std::vector<std::pair<int, int>> flat_patches(const engine::Texture& page, Rgb colour) {
    std::vector<std::pair<int, int>> found;
    for (int y = 0; y < page.height; y += 3)
        for (int x = 0; x < page.width; x += 3)
            if (near(page_pixel(page, x, y), colour) && flat_around(page, x, y)) found.emplace_back(x, y);
    return found;
}

// The quiz page's answer, as the page colours it.
constexpr Rgb kRightAnswer{0x2e, 0x7d, 0x32};
constexpr Rgb kWrongAnswer{0xa2, 0x30, 0x30};

// Keeps the GL driver that the window loaded in memory to the end of the
// process. SDL unloads it when the window closes; the leak check at exit
// then cannot name the driver's own allocations, which its suppressions
// match by library name. (GTK, once started, held it loaded.)
void keep_gl_driver_loaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("_dri.so") != std::string::npos) (void)dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

class ViewerOnADisplay : public ::testing::Test {
protected:
    void SetUp() override {
        if (!xvfb_.available()) GTEST_SKIP() << "no Xvfb on this machine";
        test_support::ContentServer::Options server_options;
        server_options.https = false;
        server_options.demo = true;
        auto started = test_support::ContentServer::start(server_options);
        ASSERT_TRUE(started.ok()) << started.error().describe();
        server_ = std::move(*started);
        app::AppOptions options;
        options.data_dir = temp_.path() + "/data";
        options.config_dir = temp_.path() + "/config";
        options.lookup_url = server_->lookup_url();
        options.probe_url = server_->http_base() + "probe";
        auto opened = app::open_app_context(options, [](std::string_view) -> std::optional<std::string> { return {}; });
        ASSERT_TRUE(opened.ok()) << opened.error().describe();
        context_ = std::move(*opened);
        ASSERT_TRUE(test_support::install_demo_story(context_->data_folder.path(), "demo-story",
                                                     server_->http_base() + "c/demo/"));
        // As main: one UI pass, the window and what it brings, then the World.
        context_->font_families = ui_.font_families();
        context_->text_height = [this](const engine::Text& text, float width) { return ui_.text_height(text, width); };
        platform::WindowOptions window;
        window.width = kWidth;
        window.height = kHeight;
        display_.emplace(app::open_viewer_display(
            *context_, window, [] { return platform::load_web_view_module(VIEWER_WEB_VIEW_MODULE); }));
        keep_gl_driver_loaded();
        ASSERT_NE(display_->window, nullptr);
        ASSERT_FALSE(display_->window->offscreen()) << "the window must be on the test's display";
        ASSERT_EQ(display_->window->width(), kWidth);
        ASSERT_EQ(display_->window->height(), kHeight);
        ASSERT_NE(context_->web, nullptr) << "a window on a display gets the web view service";
        world_ = std::make_unique<engine::World>();
        world_->set_screen_size(
            {static_cast<float>(display_->window->width()), static_cast<float>(display_->window->height())});
        app::set_up_viewer_world(*world_, *context_);
        ASSERT_TRUE(world_->load_scene_now(app::kLobbyScene).ok());
        ASSERT_TRUE(app::open_story(*world_, *context_, "demo-story").ok());
        ASSERT_TRUE(frames_until([] {
            return Offline_Player_Manager::ins && Offline_Player_Manager::ins->media_set_up() && HotspotsCreator::ins &&
                   !HotspotsCreator::ins->hotspots.empty();
        }));
    }
    void TearDown() override {
        world_.reset();
        display_.reset();
        context_.reset();
    }

    // One frame as main runs it, with the wall clock's time since the last
    // one (at most a third of a second), shown once drawn.
    void frame() {
        const Clock::time_point now = Clock::now();
        const float dt = std::min(std::chrono::duration<float>(now - last_).count(), 1.0f / 3.0f);
        last_ = now;
        ASSERT_TRUE(app::draw_viewer_frame(*display_, *world_, ui_, dt));
        app::present_viewer_frame(*display_);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Frames until `done`, within a generous real-time bound (a loaded
    // machine), never a measure of speed.
    bool frames_until(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(90)) {
        const Clock::time_point deadline = Clock::now() + limit;
        while (Clock::now() < deadline) {
            frame();
            if (::testing::Test::HasFatalFailure()) return false;
            if (done()) return true;
        }
        return false;
    }
    void frames_for(float seconds) {
        const Clock::time_point until =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<float>(seconds));
        frames_until([until] { return Clock::now() >= until; });
    }

    // The view turned to look at `point`, as a user drags the panorama round.
    void look_at(Vec3 point) {
        engine::Camera* camera = world_->main_camera();
        ASSERT_NE(camera, nullptr);
        for (engine::Object* up = camera->object().parent(); up != nullptr; up = up->parent())
            up->transform().set_rotation(engine::Quat::identity());
        camera->transform().set_rotation(
            engine::Quat::look_rotation((point - camera->transform().position()).normalized()));
    }

    // A world point in drawable pixels (from the lower-left corner) through
    // the main camera; none when the camera does not draw it.
    std::optional<Vec2> on_screen(Vec3 point) const {
        const engine::Camera* camera = world_->main_camera();
        if (!camera) return std::nullopt;
        const std::optional<Vec2> p =
            camera->world_to_screen_point(point, {static_cast<float>(kWidth), static_cast<float>(kHeight)});
        if (!p || p->x < 0.0f || p->y < 0.0f || p->x >= kWidth || p->y >= kHeight) return std::nullopt;
        return p;
    }

    // The middle of where the UI pass draws `object` now; none when it is
    // not drawn on the screen.
    std::optional<Vec2> drawn_middle(const engine::Object& object) {
        for (const render::UiDrawList& list : ui_.build(*world_, world_->screen_size()))
            for (const render::UiDrawnRect& rect : list.drawn) {
                if (rect.object.get() != &object) continue;
                Vec2 sum{};
                for (const Vec3& corner : rect.corners) {
                    const std::optional<Vec2> p = on_screen(corner);
                    if (!p) return std::nullopt;
                    sum = sum + *p;
                }
                return sum / 4.0f;
            }
        return std::nullopt;
    }

    // A left click at drawable `p`, as the window system delivers it (SDL's
    // window coordinates run from the top-left corner).
    void click_at(Vec2 p) {
        const int x = static_cast<int>(std::lround(p.x));
        const int y = kHeight - static_cast<int>(std::lround(p.y));
        window_events::push_motion(x, y);
        frame();
        window_events::push_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, x, y);
        frame();
        window_events::push_button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, x, y);
        frame();
    }

    // The view turned to the icon of hotspot `id` of scene `scene` and the
    // icon clicked where it is drawn; returns its web panel once its page
    // shows, looked at.
    WebViewZarn* open_web_panel(int scene, int id, Hotspot_Type kind) {
        if (Offline_Player_Manager::current_scene() == nullptr ||
            Offline_Player_Manager::current_scene()->id != scene) {
            Offline_Player_Manager::ins->Load_Next_Scene(scene);
            EXPECT_TRUE(frames_until([&] {
                const Scene* now = Offline_Player_Manager::current_scene();
                return now && now->id == scene && Offline_Player_Manager::ins->media_set_up() && hotspot(id);
            }));
            frames_for(0.5f);
        }
        Generic_Hotspot* hs = hotspot(id);
        if (!hs || hs->hotspot_type != kind || !hs->my_collider) {
            ADD_FAILURE() << "no hotspot " << id << " of that kind with an icon";
            return nullptr;
        }
        // The mouse away in a corner, the view turned to the icon: the user
        // points at the icon where it is drawn and clicks there.
        const engine::Object& icon = hs->my_collider->object();
        window_events::push_motion(2, 2);
        look_at(icon.transform().position());
        frames_for(0.5f);
        const std::optional<Vec2> at = drawn_middle(icon);
        if (!at) {
            ADD_FAILURE() << "the icon is not drawn on the screen";
            return nullptr;
        }
        click_at(*at);
        WebViewZarn* panel = nullptr;
        const bool shown = frames_until([&] {
            engine::Object* holder = hs->webview.get();
            panel = holder ? holder->get_component<WebViewZarn>() : nullptr;
            return panel && panel->page_texture() && !panel->page_texture()->pixels.empty();
        });
        if (!shown || !panel->surface()) {
            ADD_FAILURE() << "the click opened no page";
            return nullptr;
        }
        frames_for(1.5f);  // the panel grows, the page settles
        window_events::push_motion(2, 2);
        look_at(panel->surface()->transform().position());
        frames_for(0.3f);
        return panel;
    }

    // Where the page's pixel (x, y) of its (width, height) shows: the pixel
    // at (u, v) of the page lies at the surface's local (u - 0.5, v - 0.5),
    // as the click points name it.
    std::optional<Vec2> page_on_screen(const WebViewZarn& panel, float x, float y) const {
        const engine::Texture& page = *panel.page_texture();
        const float u = x / static_cast<float>(page.width);
        const float v = y / static_cast<float>(page.height);
        return on_screen(panel.surface()->transform().transform_point({u - 0.5f, v - 0.5f, 0.0f}));
    }

    // The next frame drawn and read back before it is shown.
    engine::Texture window_picture(const std::string& name) {
        EXPECT_TRUE(app::draw_viewer_frame(*display_, *world_, ui_, 1.0f / 60.0f));
        engine::Texture screen = render::read_window_pixels(display_->window->width(), display_->window->height());
        app::present_viewer_frame(*display_);
        if (const char* folder = std::getenv("VIEWER_TEST_SCREENSHOTS"))
            (void)render::save_png(screen, std::string(folder) + "/viewer_display_" + name + ".png");
        return screen;
    }

    // The corners of `object` as the UI pass draws it now, on the screen;
    // empty when it is not drawn or leaves the screen.
    std::vector<Vec2> drawn_corners(const engine::Object& object) {
        for (const render::UiDrawList& list : ui_.build(*world_, world_->screen_size()))
            for (const render::UiDrawnRect& rect : list.drawn) {
                if (rect.object.get() != &object) continue;
                std::vector<Vec2> corners;
                for (const Vec3& corner : rect.corners) {
                    const std::optional<Vec2> p = on_screen(corner);
                    if (!p) return {};
                    corners.push_back(*p);
                }
                return corners;
            }
        return {};
    }

    Generic_Hotspot* hotspot(int id) const {
        for (const auto& built : HotspotsCreator::ins->hotspots)
            if (Generic_Hotspot* hs = built ? built->get_component<Generic_Hotspot>() : nullptr;
                hs && hs->hotspot_id == id)
                return hs;
        return nullptr;
    }

    test_support::XvfbDisplay xvfb_;
    test_support::TempFolder temp_;
    std::unique_ptr<test_support::ContentServer> server_;
    std::unique_ptr<app::AppContext> context_;
    app::ViewerUi ui_;
    std::optional<app::ViewerDisplay> display_;  // before the World, which it outlives
    std::unique_ptr<engine::World> world_;
    Clock::time_point last_ = Clock::now();
};

TEST_F(ViewerOnADisplay, EachWebPanelShowsItsPageWhereItsIconWasClickedWithItsBarOnTop) {
    const struct {
        int scene;
        int hotspot;
        Hotspot_Type kind;
        const char* name;
    } cases[] = {
        {1, 3, Hotspot_Type::INFO, "info_html"},  // HTML text in the story
        {4, 43, Hotspot_Type::URL, "url"},        // a page of the content server, 1000 x 800
        {4, 44, Hotspot_Type::H5P, "h5p"},        // a page of the story's media folder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WebViewZarn* panel = open_web_panel(c.scene, c.hotspot, c.kind);
        ASSERT_NE(panel, nullptr);
        Generic_Hotspot* hs = hotspot(c.hotspot);
        ASSERT_NE(hs, nullptr);
        const engine::Texture screen = window_picture(c.name);
        ASSERT_EQ(screen.width, kWidth);
        ASSERT_EQ(screen.height, kHeight);

        // Points of flat colour on the page, where the panel shows them.
        const engine::Texture& page = *panel->page_texture();
        int probed = 0, shown = 0;
        for (int j = 1; j < 12; ++j)
            for (int i = 1; i < 12; ++i) {
                const int x = page.width * i / 12;
                const int y = page.height * j / 12;
                if (!flat_around(page, x, y)) continue;
                const std::optional<Vec2> p =
                    page_on_screen(*panel, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
                if (!p) continue;
                ++probed;
                shown +=
                    near(screen_pixel(screen, static_cast<int>(p->x), static_cast<int>(p->y)), page_pixel(page, x, y))
                        ? 1
                        : 0;
            }
        EXPECT_GE(probed, 20) << "too little of the page lies on the screen to tell";
        // Another hotspot's icon, the pop-up's bar or its title may stand in
        // front of a few of them.
        EXPECT_GE(shown * 4, probed * 3) << shown << " of " << probed << " page points show the page";

        // The whole page is in the view, and the pop-up's top bar stands on
        // its top edge, as wide as the page.
        const auto corner = [&](float x, float y) { return page_on_screen(*panel, x, y); };
        const std::optional<Vec2> top_left = corner(0.0f, 0.0f);
        const std::optional<Vec2> top_right = corner(static_cast<float>(page.width), 0.0f);
        ASSERT_TRUE(top_left && top_right) << "the page's top edge leaves the view";
        EXPECT_TRUE(corner(0.0f, static_cast<float>(page.height)) &&
                    corner(static_cast<float>(page.width), static_cast<float>(page.height)))
            << "the page's bottom edge leaves the view";
        ASSERT_NE(hs->popup_top_bar_bg.get(), nullptr);
        std::vector<Vec2> bar = drawn_corners(hs->popup_top_bar_bg->object());
        ASSERT_EQ(bar.size(), 4u) << "the bar is not drawn whole on the screen";
        std::sort(bar.begin(), bar.end(), [](Vec2 a, Vec2 b) { return a.y < b.y; });  // its lower edge first
        constexpr float kEdge = 2.0f;                                                 // pixels
        for (int k = 0; k < 2; ++k) {
            const Vec2 p = bar[static_cast<std::size_t>(k)];
            const Vec2 page_corner =
                std::abs(p.x - top_left->x) < std::abs(p.x - top_right->x) ? *top_left : *top_right;
            EXPECT_NEAR(p.x, page_corner.x, kEdge) << "the bar's lower corner " << k << " is off the page's top corner";
            EXPECT_NEAR(p.y, page_corner.y, kEdge) << "the bar's lower corner " << k << " is off the page's top edge";
        }
        EXPECT_GT(bar[2].y, top_left->y + 20.0f) << "the bar stands above the page, not across it";

        hs->hotspot_func_and_interaction->Close_Popup();
        frames_for(0.8f);
    }
}

TEST_F(ViewerOnADisplay, TheH5PQuestionIsAnsweredByAMouseClickOnItsTrueButton) {
    WebViewZarn* panel = open_web_panel(4, 44, Hotspot_Type::H5P);
    ASSERT_NE(panel, nullptr);
    const engine::Texture& page = *panel->page_texture();
    ASSERT_TRUE(flat_patches(page, kRightAnswer).empty()) << "the page shows an answer before any";

    // The buttons are the page's blocks of flat light grey; "True" is the
    // leftmost of the topmost. Its inside: a little in from that corner.
    std::optional<std::pair<int, int>> corner;
    for (int y = 0; y < page.height && !corner; ++y)
        for (int x = 0; x < page.width; ++x) {
            const Rgb p = page_pixel(page, x, y);
            if (p.r > 200 && near(p, {p.r, p.r, p.r}) && flat_around(page, x, y)) {
                corner = {x, y};
                break;
            }
        }
    ASSERT_TRUE(corner) << "no button drawn on the page";
    const std::optional<Vec2> on_true =
        page_on_screen(*panel, static_cast<float>(corner->first + 8), static_cast<float>(corner->second + 10));
    ASSERT_TRUE(on_true) << "the button is not on the screen";

    // The mouse resting on the button answers nothing, however long.
    const int x = static_cast<int>(std::lround(on_true->x));
    const int y = kHeight - static_cast<int>(std::lround(on_true->y));
    window_events::push_motion(x, y);
    frames_for(3.0f);
    EXPECT_TRUE(flat_patches(*panel->page_texture(), kRightAnswer).empty()) << "a resting mouse answered";
    EXPECT_TRUE(flat_patches(*panel->page_texture(), kWrongAnswer).empty()) << "a resting mouse answered";

    // One click there: the page answers, and the window shows its answer.
    click_at(*on_true);
    std::vector<std::pair<int, int>> answer;
    EXPECT_TRUE(frames_until(
        [&] {
            answer = flat_patches(*panel->page_texture(), kRightAnswer);
            return !answer.empty();
        },
        std::chrono::seconds(20)))
        << "the click did not reach the page's True button";
    EXPECT_TRUE(flat_patches(*panel->page_texture(), kWrongAnswer).empty()) << "the click answered False";
    frames_for(0.3f);
    const engine::Texture screen = window_picture("h5p_answered");
    int probed = 0, shown = 0;
    for (const auto& [px, py] : answer) {
        const std::optional<Vec2> p =
            page_on_screen(*panel, static_cast<float>(px) + 0.5f, static_cast<float>(py) + 0.5f);
        if (!p) continue;
        ++probed;
        shown += near(screen_pixel(screen, static_cast<int>(p->x), static_cast<int>(p->y)), kRightAnswer) ? 1 : 0;
    }
    EXPECT_GE(probed, 10);
    EXPECT_GE(shown * 10, probed * 9) << shown << " of " << probed << " points of the answer show on the screen";
}

}  // namespace

namespace {

// The demo story's first scene at rest with no input is not drawn again
// frame after frame; turning the view draws it again, and the window then
// shows the turned view as a full draw does.
TEST_F(ViewerOnADisplay, AStillSceneIsDrawnAgainOnlyWhenTheViewChanges) {
    frames_for(2.0f);
    // No web panel has opened: the browser engine is not even loaded.
    std::ifstream maps("/proc/self/maps");
    const std::string mapped((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    EXPECT_EQ(mapped.find("libwebkit2gtk"), std::string::npos) << "WebKit is loaded before any web panel opened";

    auto changed_frame = [&] {
        EXPECT_TRUE(app::draw_viewer_frame(*display_, *world_, ui_, 1.0f / 60.0f, app::Redraw::WhenChanged));
        return app::present_viewer_frame(*display_);
    };
    int drawn = 0;
    for (int i = 0; i < 60; ++i) drawn += changed_frame() ? 1 : 0;
    EXPECT_LE(drawn, 1) << "of 60 frames of a still scene";

    const Vec3 eye = world_->main_camera()->transform().position();
    look_at(eye + Vec3{1.0f, 0.0f, 1.0f});
    EXPECT_TRUE(app::draw_viewer_frame(*display_, *world_, ui_, 1.0f / 60.0f, app::Redraw::WhenChanged));
    ASSERT_TRUE(display_->drawn) << "the turned view is drawn";
    const engine::Texture turned = render::read_window_pixels(kWidth, kHeight);
    app::present_viewer_frame(*display_);
    EXPECT_FALSE(changed_frame()) << "and not again while it rests";
    const engine::Texture full = window_picture("still_scene_turned");
    int differing = 0;
    for (int y = 0; y < kHeight; y += 7)
        for (int x = 0; x < kWidth; x += 7)
            if (!near(screen_pixel(turned, x, y), screen_pixel(full, x, y))) ++differing;
    EXPECT_EQ(differing, 0) << "pixels where the skipped frames left another picture than a full draw";
}

}  // namespace
